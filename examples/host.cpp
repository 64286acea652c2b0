// Example C++ host: links the library as any C library is linked
// (find_package(zeltcrypt) and zeltcrypt::zeltcrypt, or -lzeltcrypt), wraps
// the two exports in functions that take and give std::string and throw on
// a result code, encrypts the password read from standard input under the
// key text in KEY_FILE, prints the text, then decrypts it again and prints
// what comes back.
//
//   zeltcrypt-host-cpp KEY_FILE < password
#include <zeltcrypt/zeltcrypt.h>

#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

namespace {

// A result code other than ZELTCRYPT_OK; the header says what each means.
struct ZeltcryptError : std::runtime_error {
    explicit ZeltcryptError(int code)
        : std::runtime_error("zeltcrypt result code " + std::to_string(code)), code(code)
    {
    }
    int code;
};

using Export = int (*)(const char*, const char*, char*, int);

std::string CallExport(Export function, const std::string& key, const std::string& input)
{
    char out[ZELTCRYPT_OUT_SIZE];  // always the whole result and its terminating zero
    const int code = function(key.c_str(), input.c_str(), out, sizeof out);
    if (code != ZELTCRYPT_OK)
        throw ZeltcryptError(code);
    return out;
}

std::string Encrypt(const std::string& key, const std::string& password)
{
    return CallExport(EncryptPassword, key, password);
}

std::string Decrypt(const std::string& key, const std::string& text)
{
    return CallExport(DecryptPassword, key, text);
}

// The first line of in, without its line end (LF or CRLF).
std::string ReadFirstLine(std::istream& in)
{
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " KEY_FILE < password\n";
        return 2;
    }
    std::ifstream keyFile(argv[1]);
    if (!keyFile) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 1;
    }
    const std::string key = ReadFirstLine(keyFile);
    const std::string password = ReadFirstLine(std::cin);
    try {
        const std::string text = Encrypt(key, password);
        std::cout << "encrypted: " << text << "\ndecrypted: " << Decrypt(key, text) << '\n';
    } catch (const ZeltcryptError& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
