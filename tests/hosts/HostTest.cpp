// The library as a host sees it: loaded at run time and used through the
// names it exports (exports_test.sh checks that it exports nothing else).
#include "zeltcrypt/zeltcrypt.h"

#include "Loader.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <string>


namespace {

// A row of the frozen known answers.
const char HostKey[] = "\x9b\x36\x16\x52\x08\xa7\xf0\x6a\x58\x6a\xc9\x7d";
const char HostPassword[] = "\x66\x7b\x30\x4f\x3a\x39\x73\x6d\x3d\x71\x45\x3a";
const char HostText[] = "xEuD+haGGg7PXr0IHDRcOg==";


}  // namespace

TEST(Host, LoadsTheLibraryAndCallsTheExportsByName)
{
    const ZeltcryptLibrary library = LoadZeltcrypt(ZELTCRYPT_LIBRARY);
    ASSERT_NE(library, nullptr) << ZELTCRYPT_LIBRARY;
    const auto encrypt = FindExport(library, "EncryptPassword");
    const auto decrypt = FindExport(library, "DecryptPassword");
    ASSERT_NE(encrypt, nullptr);
    ASSERT_NE(decrypt, nullptr);
    // A frozen answer of an independent implementation, and its way back.
    char text[ZELTCRYPT_OUT_SIZE], back[ZELTCRYPT_OUT_SIZE];
    ASSERT_EQ(encrypt(HostKey, HostPassword, text, sizeof text), ZELTCRYPT_OK);
    EXPECT_STREQ(text, HostText);
    ASSERT_EQ(decrypt(HostKey, text, back, sizeof back), ZELTCRYPT_OK);
    EXPECT_STREQ(back, HostPassword);
    EXPECT_EQ(encrypt(HostKey, std::string(25, 'x').c_str(), text, sizeof text),
              ZELTCRYPT_INPUT_TOO_LONG);
    UnloadZeltcrypt(library);
}
