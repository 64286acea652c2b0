// The library as a host sees it: loaded at run time, used through the names
// it exports, and exporting nothing else.
#include "zeltcrypt/zeltcrypt.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>

using testing_support::ExportFn;

namespace {

// A row of the frozen known answers.
const char HostKey[] = "\x9b\x36\x16\x52\x08\xa7\xf0\x6a\x58\x6a\xc9\x7d";
const char HostPassword[] = "\x66\x7b\x30\x4f\x3a\x39\x73\x6d\x3d\x71\x45\x3a";
const char HostText[] = "xEuD+haGGg7PXr0IHDRcOg==";

}  // namespace

TEST(Host, LoadsTheLibraryAndCallsTheExportsByName)
{
    void* library = dlopen(ZELTCRYPT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto encrypt = reinterpret_cast<ExportFn>(dlsym(library, "EncryptPassword"));
    const auto decrypt = reinterpret_cast<ExportFn>(dlsym(library, "DecryptPassword"));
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
    dlclose(library);
}

TEST(Host, ExportsExactlyTheTwoFunctions)
{
    const std::string command = std::string("nm -D --defined-only ") + ZELTCRYPT_LIBRARY;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::set<std::string> names;
    char line[1024];
    while (fgets(line, sizeof line, pipe.get())) {
        std::istringstream fields(line);
        std::string address, type, name;
        fields >> address >> type >> name;
        if (name.empty())  // "nm" prints an undefined-address form as two fields
            name = type;
        names.insert(name);
    }
    EXPECT_EQ(names, (std::set<std::string>{"DecryptPassword", "EncryptPassword"}));
}
