/* The public header as a C90 client sees it. */
#include "zeltcrypt/zeltcrypt.h"

#include <stdio.h>
#include <string.h>

int main(void)
{
    char text[33], back[33];
    /* "c password" has 10 characters, which pad to 16 bytes and give 24 characters of text. The
       chain stops at the first failure, so DecryptPassword gets only a written text. */
    if (EncryptPassword("c key", "c password", text, (int)sizeof text) != ZELTCRYPT_OK
        || strlen(text) != 24
        || DecryptPassword("c key", text, back, (int)sizeof back) != ZELTCRYPT_OK
        || strcmp(back, "c password") != 0
        || EncryptPassword(NULL, "x", text, 1) != ZELTCRYPT_BAD_ARGUMENT) {
        fprintf(stderr, "C client failed\n");
        return 1;
    }
    return 0;
}
