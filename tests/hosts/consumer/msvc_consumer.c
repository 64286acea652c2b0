/*
 * A host as MSVC would build it: linked against zeltcrypt.lib, with no C
 * runtime at all (its own entry point, ExitProcess to leave). Exit status
 * 0 when both exports give the frozen answer and its way back.
 */
#include "zeltcrypt/zeltcrypt.h"

__declspec(dllimport) void __stdcall ExitProcess(unsigned int status);

static int Same(const char *a, const char *b)
{
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

void __stdcall Start(void)
{
    /* The text of "hunter2" under "0123456789abcdef", as the Linux library gives it. */
    char text[ZELTCRYPT_OUT_SIZE], back[ZELTCRYPT_OUT_SIZE];
    int ok = EncryptPassword("0123456789abcdef", "hunter2", text, sizeof text) == ZELTCRYPT_OK &&
             DecryptPassword("0123456789abcdef", text, back, sizeof back) == ZELTCRYPT_OK &&
             Same(back, "hunter2") && Same(text, "XI7J9kV0TZg=");
    ExitProcess(ok ? 0 : 1);
}
