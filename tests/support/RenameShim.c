/*
 * Preloaded into the tool by the tests: the last steps of a replacement,
 * and its writes, meet what a file system or another program may do there.
 * - ZELTCRYPT_RENAME_FAILS=NAME: a rename onto NAME (a name in its folder)
 *   fails with EBUSY, as onto a mount point.
 * - ZELTCRYPT_RENAME_APPENDS=PATH: before the first rename, a line is
 *   appended to PATH, as another writer would.
 * - ZELTCRYPT_RENAME_NO_EXCHANGE=1: renameat2 refuses RENAME_EXCHANGE
 *   with EINVAL, as NFS and many FUSE file systems do.
 * - ZELTCRYPT_FSYNC_KILLS=1: the first fsync ends the tool with SIGKILL,
 *   as a crash would, with a temporary file written.
 * - ZELTCRYPT_NO_TMPFILE=1: openat refuses O_TMPFILE with EOPNOTSUPP, as
 *   file systems without it do.
 * - ZELTCRYPT_WRITE_TAKES_NOTHING=FD: a write to descriptor FD takes no
 *   byte and reports no error (returns 0, errno as it was), as POSIX lets
 *   a device or a full file system do.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int Refused(const char *to)
{
    const char *fails = getenv("ZELTCRYPT_RENAME_FAILS");
    if (fails && strcmp(to, fails) == 0) {
        errno = EBUSY;
        return 1;
    }
    static int appended;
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
    return 0;
}

int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned int flags)
{
    static int (*real)(int, const char *, int, const char *, unsigned int);
    if (!real)
        *(void **)&real = dlsym(RTLD_NEXT, "renameat2");
    if ((flags & RENAME_EXCHANGE) && getenv("ZELTCRYPT_RENAME_NO_EXCHANGE")) {
        errno = EINVAL;
        return -1;
    }
    if (Refused(to))
        return -1;
    return real(fromFolder, from, toFolder, to, flags);
}

int renameat(int fromFolder, const char *from, int toFolder, const char *to)
{
    static int (*real)(int, const char *, int, const char *);
    if (!real)
        *(void **)&real = dlsym(RTLD_NEXT, "renameat");
    if (Refused(to))
        return -1;
    return real(fromFolder, from, toFolder, to);
}

static int OpenAt(const char *name, int folder, const char *path, int flags, va_list rest)
{
    int (*real)(int, const char *, int, ...);
    *(void **)&real = dlsym(RTLD_NEXT, name);
    const mode_t mode = (flags & O_CREAT) || (flags & __O_TMPFILE) == __O_TMPFILE ? va_arg(rest, mode_t) : 0;
    if ((flags & __O_TMPFILE) == __O_TMPFILE && getenv("ZELTCRYPT_NO_TMPFILE")) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return real(folder, path, flags, mode);
}

int openat(int folder, const char *path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    const int fd = OpenAt("openat", folder, path, flags, rest);
    va_end(rest);
    return fd;
}

int openat64(int folder, const char *path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    const int fd = OpenAt("openat64", folder, path, flags, rest);
    va_end(rest);
    return fd;
}

int fsync(int fd)
{
    static int (*real)(int);
    if (!real)
        *(void **)&real = dlsym(RTLD_NEXT, "fsync");
    if (getenv("ZELTCRYPT_FSYNC_KILLS"))
        raise(SIGKILL);
    return real(fd);
}

ssize_t write(int fd, const void *bytes, size_t size)
{
    static ssize_t (*real)(int, const void *, size_t);
    if (!real)
        *(void **)&real = dlsym(RTLD_NEXT, "write");
    const char *nothing = getenv("ZELTCRYPT_WRITE_TAKES_NOTHING");
    if (nothing && size > 0 && fd == atoi(nothing))
        return 0;
    return real(fd, bytes, size);
}
