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

TEST(Host, LoadsTheLibraryAndCallsTheExportsByName)
{
    void* library = dlopen(ZELTCRYPT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto encrypt = reinterpret_cast<ExportFn>(dlsym(library, "EncryptPassword"));
    const auto decrypt = reinterpret_cast<ExportFn>(dlsym(library, "DecryptPassword"));
    ASSERT_NE(encrypt, nullptr);
    ASSERT_NE(decrypt, nullptr);
    char text[33], back[33];
    ASSERT_EQ(encrypt("host key", "host password", text, sizeof text), 0);
    EXPECT_EQ(std::string(text), testing_support::ExpectedText("host key", "host password"));
    ASSERT_EQ(decrypt("host key", text, back, sizeof back), 0);
    EXPECT_STREQ(back, "host password");
    EXPECT_EQ(encrypt("host key", std::string(25, 'x').c_str(), text, sizeof text), 3);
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
