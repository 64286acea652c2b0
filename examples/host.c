/*
 * Example host: loads zeltcrypt at run time (dlopen, or LoadLibrary on
 * Windows), encrypts the password read from standard input under the key
 * text in KEY_FILE, prints the text, then decrypts it again and prints what
 * comes back.
 *
 *   zeltcrypt-host LIBRARY KEY_FILE < password
 *
 * It stands alone, to be read and copied: its few lines of loading are its
 * own, though the tests share theirs (tests/support/Loader.h).
 */
#include "zeltcrypt/zeltcrypt.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

typedef int (*ExportFn)(const char *, const char *, char *, int);

#if defined(_WIN32)
#include <windows.h>
typedef HMODULE Library;
static Library Load(const char *path) { return LoadLibraryA(path); }
static ExportFn Find(Library library, const char *name)
{
    ExportFn fn;
    FARPROC found = GetProcAddress(library, name);
    memcpy(&fn, &found, sizeof fn);
    return fn;
}
static const char *LoadError(void) { return "LoadLibrary failed"; }
static void Unload(Library library) { FreeLibrary(library); }
#else
#include <dlfcn.h>
typedef void *Library;
static Library Load(const char *path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
static ExportFn Find(Library library, const char *name)
{
    ExportFn fn;
    void *found = dlsym(library, name);
    memcpy(&fn, &found, sizeof fn);
    return fn;
}
static const char *LoadError(void) { return dlerror(); }
static void Unload(Library library) { dlclose(library); }
#endif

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
    char key[64] = "", password[64] = "", text[ZELTCRYPT_OUT_SIZE], back[ZELTCRYPT_OUT_SIZE];
    Library library;
    ExportFn encrypt, decrypt;
    FILE *keyFile;
    int code;

    if (argc != 3) {
        fprintf(stderr, "usage: %s LIBRARY KEY_FILE < password\n", argv[0]);
        return 2;
    }
    library = Load(argv[1]);
    if (!library) {
        fprintf(stderr, "%s: %s\n", argv[1], LoadError());
        return 1;
    }
    encrypt = Find(library, "EncryptPassword");
    decrypt = Find(library, "DecryptPassword");
    if (!encrypt || !decrypt) {
        fprintf(stderr, "%s: the library has no %s\n", argv[1], encrypt ? "DecryptPassword" : "EncryptPassword");
        return 1;
    }
    keyFile = fopen(argv[2], "r");
    if (!keyFile) {
        fprintf(stderr, "%s: %s\n", argv[2], strerror(errno));
        return 1;
    }
    if (!ReadLine(keyFile, key, sizeof key)) {
        fprintf(stderr, "%s: no key text in its first line\n", argv[2]);
        fclose(keyFile);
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
    Unload(library);
    return 0;
}
