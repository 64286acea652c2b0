/*
 * Example host: loads libzeltcrypt at run time, encrypts the password read
 * from standard input under the key text in KEY_FILE, prints the text, then
 * decrypts it again and prints what comes back.
 *
 *   zeltcrypt-host LIBRARY KEY_FILE < password
 */
#include "zeltcrypt/zeltcrypt.h"

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

typedef int (*ExportFn)(const char *, const char *, char *, int);

/* First line of f without its line end, in a buffer of size bytes. */
static int ReadLine(FILE *f, char *line, int size)
{
    if (!fgets(line, size, f))
        return 0;
    line[strcspn(line, "\r\n")] = '\0';
    return 1;
}

int main(int argc, char **argv)
{
    char key[64] = "", password[64] = "", text[33], back[33];
    void *library;
    ExportFn encrypt, decrypt;
    FILE *keyFile;
    int code;

    if (argc != 3) {
        fprintf(stderr, "usage: %s LIBRARY KEY_FILE < password\n", argv[0]);
        return 2;
    }
    library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    *(void **)&encrypt = dlsym(library, "EncryptPassword");
    *(void **)&decrypt = dlsym(library, "DecryptPassword");
    keyFile = fopen(argv[2], "r");
    if (!encrypt || !decrypt || !keyFile || !ReadLine(keyFile, key, sizeof key)) {
        fprintf(stderr, "cannot load the exports or read the key file\n");
        return 1;
    }
    fclose(keyFile);
    ReadLine(stdin, password, sizeof password);

    code = encrypt(key, password, text, sizeof text);
    if (code == ZELTCRYPT_OK)
        code = decrypt(key, text, back, sizeof back);
    memset(key, 0, sizeof key);
    memset(password, 0, sizeof password);
    if (code != ZELTCRYPT_OK) {
        fprintf(stderr, "zeltcrypt result code %d\n", code);
        return 1;
    }
    printf("encrypted: %s\ndecrypted: %s\n", text, back);
    dlclose(library);
    return 0;
}
