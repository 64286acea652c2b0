#include <zeltcrypt/zeltcrypt.h>

#include <stdio.h>
#include <string.h>

int main(void)
{
    char text[33], back[33];
    if (EncryptPassword("consumer key", "consumer", text, sizeof text) != ZELTCRYPT_OK
        || DecryptPassword("consumer key", text, back, sizeof back) != ZELTCRYPT_OK
        || strcmp(back, "consumer") != 0)
        return 1;
    printf("%s\n", text);
    return 0;
}
