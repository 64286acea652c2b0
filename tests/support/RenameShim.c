/*
 * Preloaded into the tool by the tests: the last step of a replacement,
 * renameat2, meets what a file system or another program may do there.
 * - ZELTCRYPT_RENAME_FAILS=NAME: a rename onto NAME (a name in its folder)
 *   fails with EBUSY, as onto a mount point.
 * - ZELTCRYPT_RENAME_APPENDS=PATH: before the first rename, a line is
 *   appended to PATH, as another writer would.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned int flags)
{
    static int (*real)(int, const char *, int, const char *, unsigned int);
    static int appended;
    if (!real)
        *(void **)&real = dlsym(RTLD_NEXT, "renameat2");
    const char *fails = getenv("ZELTCRYPT_RENAME_FAILS");
    if (fails && strcmp(to, fails) == 0) {
        errno = EBUSY;
        return -1;
    }
    const char *appends = getenv("ZELTCRYPT_RENAME_APPENDS");
    if (appends && !appended) {
        appended = 1;
        const int fd = open(appends, O_WRONLY | O_APPEND);
        if (fd >= 0) {
            if (write(fd, "appended\n", 9) != 9)
                abort();
            close(fd);
        }
    }
    return real(fromFolder, from, toFolder, to, flags);
}
