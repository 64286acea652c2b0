// The exports take no memory from the heap, so a host that has run out of it
// (or calls while shutting down) still gets its results. operator new and
// malloc's users are made to fail in this test binary while the exports run.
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

TEST(OutOfMemory, ExportsSucceedWithoutTheHeap)
{
    const std::string password(ZELTCRYPT_PASSWORD_MAX, 'p');
    char expected[ZELTCRYPT_OUT_SIZE];
    ASSERT_EQ(EncryptPassword("key", password.c_str(), expected, sizeof expected), ZELTCRYPT_OK);
    char text[ZELTCRYPT_OUT_SIZE], back[ZELTCRYPT_OUT_SIZE];
    failAllocations = true;
    const int encrypted = EncryptPassword("key", password.c_str(), text, sizeof text);
    const int decrypted = DecryptPassword("key", expected, back, sizeof back);
    failAllocations = false;
    EXPECT_EQ(encrypted, ZELTCRYPT_OK);
    EXPECT_STREQ(text, expected);
    EXPECT_EQ(decrypted, ZELTCRYPT_OK);
    EXPECT_EQ(back, password);
}
