// Secrets in the tool's memory: strings and growing buffers that are wiped
// before their memory is given back, whether they end or grow.
#pragma once

#include "Wipe.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace zeltcrypt_tool {

// What a secret string reserves before it takes its bytes: more than a
// string holds in itself, so that the bytes are in a heap block of their
// own from the start, which a move hands on (a short string's bytes would be
// copied, and the copy left unwiped where it was).
constexpr size_t SecretCapacity = 64;

// Overwrites a secret string with the library's wipe and empties it. The
// string keeps its block, so nothing unwiped is freed.
inline void Wipe(std::string& secret)
{
    zeltcrypt::Wipe(secret.data(), secret.size());
    secret.clear();
}

// Appends c to a secret string. A full block is copied into a larger one
// and wiped, so that no block with secret bytes is freed unwiped.
inline void AppendSecret(std::string& secret, char c)
{
    if (secret.size() == secret.capacity()) {
        std::string larger;
        larger.reserve(2 * secret.capacity() + SecretCapacity);
        larger = secret;
        Wipe(secret);
        secret.swap(larger);
    }
    secret += c;
}

// Wipes a secret string when its scope ends, however it ends: a return or
// the Exit of a refusal.
class WipeAtEnd {
public:
    explicit WipeAtEnd(std::string& secret) : m_secret(secret) {}
    WipeAtEnd(const WipeAtEnd&) = delete;
    WipeAtEnd& operator=(const WipeAtEnd&) = delete;
    ~WipeAtEnd() { Wipe(m_secret); }

private:
    std::string& m_secret;
};

// Bytes appended at the end, in one block that moves as it grows: the old
// block is wiped before it is freed, and the last one when the buffer goes.
class SecretBuffer {
public:
    SecretBuffer() = default;
    SecretBuffer(const SecretBuffer&) = delete;
    SecretBuffer& operator=(const SecretBuffer&) = delete;
    ~SecretBuffer() { Release(); }

    void Append(const char* bytes, size_t size)
    {
        if (m_size + size > m_capacity)
            Grow(m_size + size);
        std::memcpy(m_data + m_size, bytes, size);
        m_size += size;
    }
    void Append(const std::string& bytes) { Append(bytes.data(), bytes.size()); }
    void Append(char c) { Append(&c, 1); }

    const char* Data() const { return m_data; }
    size_t Size() const { return m_size; }

private:
    void Grow(size_t needed)
    {
        size_t capacity = m_capacity ? m_capacity : 4096;
        while (capacity < needed)
            capacity *= 2;
        char* grown = static_cast<char*>(std::malloc(capacity));
        if (!grown)
            throw std::bad_alloc();
        if (m_size)
            std::memcpy(grown, m_data, m_size);
        Release();
        m_data = grown;
        m_capacity = capacity;
    }
    void Release()
    {
        if (m_data) {
            zeltcrypt::Wipe(m_data, m_capacity);
            std::free(m_data);
        }
        m_data = nullptr;
        m_capacity = 0;
    }

    char* m_data = nullptr;
    size_t m_size = 0, m_capacity = 0;
};

}  // namespace zeltcrypt_tool
