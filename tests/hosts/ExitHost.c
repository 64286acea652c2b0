/*
 * A host that calls the library at the end of its life, as hosts do when
 * they save settings on shutdown or leave workers running:
 *
 *   exit_host LIBRARY atexit    calls both exports from an exit handler
 *                               registered before the library was loaded
 *   exit_host LIBRARY threads   returns from main while threads still call
 *
 * Every late result must equal the one the same call gave earlier; a wrong
 * one ends the process with status 1 at once.
 */
#include "zeltcrypt/zeltcrypt.h"

#include "Loader.h"

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static ZeltcryptExport encrypt, decrypt;
static const char Key[] = "late caller key";
static const char Password[] = "saved on shutdown, 24 ch";
static char expected[ZELTCRYPT_OUT_SIZE];

static void CheckOnce(const char *when)
{
    char text[ZELTCRYPT_OUT_SIZE], back[ZELTCRYPT_OUT_SIZE];
    if (encrypt(Key, Password, text, sizeof text) != ZELTCRYPT_OK || strcmp(text, expected) != 0
        || decrypt(Key, text, back, sizeof back) != ZELTCRYPT_OK || strcmp(back, Password) != 0) {
        fprintf(stderr, "wrong result %s: '%s'\n", when, text);
        _exit(1);
    }
}

static void AtExit(void)
{
    CheckOnce("in an exit handler");
    printf("exit handler got the right texts\n");
}

static void *Worker(void *unused)
{
    (void)unused;
    for (;;)
        CheckOnce("in a thread while the process ends");
    return NULL;
}

int main(int argc, char **argv)
{
    ZeltcryptLibrary library;
    int i;
    if (argc != 3)
        return 2;
    if (strcmp(argv[2], "atexit") == 0)
        atexit(AtExit); /* runs after the library's own static destruction */
    library = LoadZeltcrypt(argv[1]);
    if (!library) {
        fprintf(stderr, "%s\n", LoadError());
        return 2;
    }
    encrypt = FindExport(library, "EncryptPassword");
    decrypt = FindExport(library, "DecryptPassword");
    if (!encrypt || !decrypt || encrypt(Key, Password, expected, sizeof expected) != ZELTCRYPT_OK)
        return 2;
    if (strcmp(argv[2], "threads") == 0) {
        for (i = 0; i < 4; ++i) {
            pthread_t thread;
            if (pthread_create(&thread, NULL, Worker, NULL) != 0)
                return 2;
        }
        usleep(20000);
        printf("main returns while the threads call\n");
    }
    return 0;
}
