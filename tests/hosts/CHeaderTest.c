/* The public header as a C90 client sees it. */
#include "zeltcrypt/zeltcrypt.h"

#include <stdio.h>
#include <string.h>

int main(void)
{
    /* The text length is a constant expression: it sizes an array. */
    char text[ZELTCRYPT_TEXT_LENGTH(10) + 1], back[ZELTCRYPT_OUT_SIZE];
    if (sizeof text != 25
        || EncryptPassword("c key", "c password", text, (int)sizeof text) != ZELTCRYPT_OK
        || strlen(text) != 24
        || DecryptPassword("c key", text, back, (int)sizeof back) != ZELTCRYPT_OK
        || strcmp(back, "c password") != 0
        || EncryptPassword(NULL, "x", text, 1) != ZELTCRYPT_BAD_ARGUMENT) {
        fprintf(stderr, "C client failed\n");
        return 1;
    }
    return 0;
}
