// Makes a fixed number of calls of one job, for instruction counts that do
// not vary from run to run:
//   valgrind --tool=callgrind profile_calls JOB COUNT
// JOB is encrypt, decrypt, floor-encrypt or floor-decrypt, on a 24-character
// password; the difference between two COUNTs divided by their difference is
// the cost of one call.
#include "Floor.h"
#include "zeltcrypt/zeltcrypt.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char Key[] = "bench key text 16+";
const char Password[] = "CorrectHorseBatteryStapl";  // 24 characters
const auto* const KeyBytes = reinterpret_cast<const unsigned char*>(Key);
const auto* const PasswordBytes = reinterpret_cast<const unsigned char*>(Password);

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string job = argv[1];
    const long count = std::atol(argv[2]);
    char text[ZELTCRYPT_OUT_SIZE], out[ZELTCRYPT_OUT_SIZE];
    unsigned char bytes[24] = {}, plain[24];
    EncryptPassword(Key, Password, text, sizeof text);
    int sum = 0;
    for (long i = 0; i < count; ++i) {
        if (job == "encrypt")
            sum += EncryptPassword(Key, Password, out, sizeof out);
        else if (job == "decrypt")
            sum += DecryptPassword(Key, text, out, sizeof out);
        else if (job == "floor-encrypt")
            bench::FloorEncryptOnce(KeyBytes, 24, PasswordBytes, bytes);
        else if (job == "floor-decrypt")
            bench::FloorDecryptOnce(KeyBytes, 24, bytes, plain);
        else
            return 2;
    }
    return sum;
}
