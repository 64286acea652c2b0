/*
 * Encrypts a fixed text, decrypts it back, and prints the encrypted text only when both calls and
 * the comparison succeed.
 */
#include <zeltcrypt/zeltcrypt.h>

#include <stdio.h>
#include <string.h>

int main(void)
{
    char text[ZELTCRYPT_OUT_SIZE], back[ZELTCRYPT_OUT_SIZE];
    if (EncryptPassword("consumer key", "consumer", text, sizeof text) != ZELTCRYPT_OK
        || DecryptPassword("consumer key", text, back, sizeof back) != ZELTCRYPT_OK
        || strcmp(back, "consumer") != 0)
        return 1;
    printf("%s\n", text);
    return 0;
}
