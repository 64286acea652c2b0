/*
 * Preloaded into the tool by the tests: every block that free gives back,
 * and every block that realloc moves away from, is searched first for the
 * bytes of ZELTCRYPT_MARKER. At exit the number of such blocks that still
 * held them is written to the file ZELTCRYPT_MARKER_REPORT.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern void __libc_free(void *block);
extern void *__libc_realloc(void *block, size_t size);

static const char *marker;
static size_t markerLength;
static unsigned long found;

__attribute__((constructor)) static void Begin(void)
{
    marker = getenv("ZELTCRYPT_MARKER");
    markerLength = marker ? strlen(marker) : 0;
}

static int Holds(void *block)
{
    return block && markerLength && memmem(block, malloc_usable_size(block), marker, markerLength) != NULL;
}

void free(void *block)
{
    found += Holds(block);
    __libc_free(block);
}

void *realloc(void *block, size_t size)
{
    const int held = Holds(block);
    void *moved = __libc_realloc(block, size);
    if (held && moved && moved != block)
        ++found;
    return moved;
}

__attribute__((destructor)) static void End(void)
{
    const char *report = getenv("ZELTCRYPT_MARKER_REPORT");
    if (!report)
        return;
    const int fd = open(report, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        char line[32];
        const int length = snprintf(line, sizeof line, "%lu\n", found);
        if (write(fd, line, (size_t)length) < 0) {
            /* the test sees no report */
        }
        close(fd);
    }
}
