// Makes a fixed number of calls of one job, for instruction counts that do
// not vary from run to run:
//   valgrind --tool=callgrind profile_calls JOB COUNT
// JOB is encrypt, decrypt, floor-encrypt or floor-decrypt, on a 24-character
// password; the difference between two COUNTs divided by their difference is
// the cost of one call.
#include "zeltcrypt/zeltcrypt.h"

#include <crypto++/idea.h>
#include <crypto++/misc.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char Key[] = "bench key text 16+";
const char Password[] = "CorrectHorseBatteryStapl";  // 24 characters

void FloorEncrypt(unsigned char* cipher)
{
    const auto* key = reinterpret_cast<const unsigned char*>(Key);
    const CryptoPP::IDEA::Encryption idea(key, 16);
    unsigned char chain[8];
    std::memcpy(chain, key, 8);
    for (int at = 0; at < 24; at += 8) {
        CryptoPP::xorbuf(chain, reinterpret_cast<const unsigned char*>(Password) + at, 8);
        idea.ProcessBlock(chain);
        std::memcpy(cipher + at, chain, 8);
    }
}

void FloorDecrypt(const unsigned char* cipher, unsigned char* plain)
{
    const auto* key = reinterpret_cast<const unsigned char*>(Key);
    const CryptoPP::IDEA::Decryption idea(key, 16);
    const unsigned char* chain = key;
    for (int at = 0; at < 24; at += 8) {
        idea.ProcessAndXorBlock(cipher + at, chain, plain + at);
        chain = cipher + at;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string job = argv[1];
    const long count = std::atol(argv[2]);
    char text[33], out[33];
    unsigned char bytes[24] = {}, plain[24];
    EncryptPassword(Key, Password, text, sizeof text);
    int sum = 0;
    for (long i = 0; i < count; ++i) {
        if (job == "encrypt")
            sum += EncryptPassword(Key, Password, out, sizeof out);
        else if (job == "decrypt")
            sum += DecryptPassword(Key, text, out, sizeof out);
        else if (job == "floor-encrypt")
            FloorEncrypt(bytes);
        else if (job == "floor-decrypt")
            FloorDecrypt(bytes, plain);
        else
            return 2;
    }
    return sum;
}
