/*
 * Runs IDEA-CBC through libgcrypt and builds on it the text that encryption must give: the key cut
 * or zero-filled to 16 bytes, its first 8 bytes as the IV, the password padded with spaces, the
 * result in Base64.
 */
#include "Oracles.h"

#include "Reference.h"

#include <gcrypt.h>

#include <stdexcept>

namespace testing_support {
namespace {

void Check(gcry_error_t error)
{
    if (error)
        throw std::runtime_error(std::string("libgcrypt: ") + gcry_strerror(error));
}

}  // namespace

Bytes GcryptIdeaCbc(const Bytes& key16, const Bytes& iv8, bool encrypt, const Bytes& data)
{
    // The initializer of a local static runs once, even when several threads arrive together.
    static const bool ready = [] {
        gcry_check_version(nullptr);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    (void)ready;
    gcry_cipher_hd_t handle;
    Check(gcry_cipher_open(&handle, GCRY_CIPHER_IDEA, GCRY_CIPHER_MODE_CBC, 0));
    Bytes out(data.size());
    gcry_error_t error = gcry_cipher_setkey(handle, key16.data(), 16);
    if (!error)
        error = gcry_cipher_setiv(handle, iv8.data(), 8);
    if (!error && !data.empty())
        error = encrypt ? gcry_cipher_encrypt(handle, out.data(), out.size(), data.data(), data.size())
                        : gcry_cipher_decrypt(handle, out.data(), out.size(), data.data(), data.size());
    // Closed before the error is checked, because Check throws and the handle would leak.
    gcry_cipher_close(handle);
    Check(error);
    return out;
}

std::string ExpectedText(const std::string& key, const std::string& password)
{
    Bytes keyBytes = BytesOf(key.substr(0, 16));
    keyBytes.resize(16, 0);
    const Bytes iv(keyBytes.begin(), keyBytes.begin() + 8);
    const Bytes padded = BytesOf(reference::PaddedWithSpaces(password));
    return ReferenceBase64(GcryptIdeaCbc(keyBytes, iv, true, padded));
}

}  // namespace testing_support
