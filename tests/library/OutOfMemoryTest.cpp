// The exports take no memory from the heap, so a host that has run out of it
// (or calls while shutting down) still gets its results. While they run,
// malloc, calloc and realloc (wrapped at link time) fail and count the
// attempt, and operator new, which takes its memory from malloc here, throws.
#include "zeltcrypt/zeltcrypt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

extern "C" void* __real_malloc(size_t);
extern "C" void* __real_calloc(size_t, size_t);
extern "C" void* __real_realloc(void*, size_t);
namespace {
bool failAllocations = false;
int attempts = 0;
bool Refused()
{
    attempts += failAllocations;
    return failAllocations;
}
}  // namespace
extern "C" void* __wrap_malloc(size_t size)
{
    return Refused() ? nullptr : __real_malloc(size);
}
extern "C" void* __wrap_calloc(size_t count, size_t size)
{
    return Refused() ? nullptr : __real_calloc(count, size);
}
extern "C" void* __wrap_realloc(void* p, size_t size)
{
    return Refused() ? nullptr : __real_realloc(p, size);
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
    attempts = 0;
    failAllocations = true;
    const int encrypted = EncryptPassword("key", password.c_str(), text, sizeof text);
    const int decrypted = DecryptPassword("key", expected, back, sizeof back);
    failAllocations = false;
    EXPECT_EQ(attempts, 0);
    EXPECT_EQ(encrypted, ZELTCRYPT_OK);
    EXPECT_STREQ(text, expected);
    EXPECT_EQ(decrypted, ZELTCRYPT_OK);
    EXPECT_EQ(back, password);
}
