// What the POSIX primitives use of Linux (O_PATH, AT_EMPTY_PATH,
// renameat2), given on other systems the values that make them fall back:
// a folder held for reading, and no swap, no refusal to replace and no
// nameless file. Private to unix/.
#pragma once

#include <fcntl.h>
#include <stdio.h>  // renameat2

#include <cerrno>

#ifndef O_PATH
#define O_PATH O_RDONLY
#endif
#ifndef AT_EMPTY_PATH
#define AT_EMPTY_PATH 0
#endif
#ifndef RENAME_EXCHANGE
#define RENAME_NOREPLACE (1 << 0)
#define RENAME_EXCHANGE (1 << 1)
inline int renameat2(int, const char*, int, const char*, unsigned)
{
    errno = ENOSYS;
    return -1;
}
#endif
