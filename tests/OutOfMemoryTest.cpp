// When memory for the byte strings cannot be had, both exports return 5 and
// leave out as it was. operator new is replaced in this test binary so that
// it can be made to fail.
#include "zeltcrypt/zeltcrypt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

namespace {
bool failAllocations = false;
}

void* operator new(size_t size)
{
    if (failAllocations)
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

TEST(OutOfMemory, ExportsReturnFiveAndLeaveOutAlone)
{
    // 24 cipher bytes and a 32-character text do not fit a short string.
    const std::string password(24, 'p');
    char text[33];
    ASSERT_EQ(EncryptPassword("key", password.c_str(), text, sizeof text), 0);
    std::string out(33, '#');
    failAllocations = true;
    const int encrypted = EncryptPassword("key", password.c_str(), out.data(), 33);
    const int decrypted = DecryptPassword("key", text, out.data(), 33);
    failAllocations = false;
    EXPECT_EQ(encrypted, 5);
    EXPECT_EQ(decrypted, 5);
    EXPECT_EQ(out, std::string(33, '#'));
}
