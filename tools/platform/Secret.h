// Secrets in the tool's memory: texts and growing buffers that are wiped
// before their memory is given back, whether they end or grow. Every
// secret of the tool is held in one of these two.
#pragma once

#include "Wipe.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace zeltcrypt_tool {

// What a secret reserves before it takes its bytes: more than a string
// holds in itself, so that the bytes are in a heap block of their own from
// the start, which a move hands on (a short string's bytes would be copied,
// and the copy left unwiped where it was).
constexpr size_t SecretCapacity = 64;

// A secret text (a key text, a password, a line that may be one): its
// bytes are wiped with the library's wipe before their block is given
// back, whether the Secret ends (a return, the Exit of a refusal), grows or
// is cleared. It moves and is never copied.
class Secret {
public:
    Secret() { m_text.reserve(SecretCapacity); }
    Secret(const char* bytes, size_t size) : Secret() { Append(bytes, size); }
    explicit Secret(const char* text) : Secret(text, std::strlen(text)) {}
    Secret(Secret&& other) noexcept : m_text(std::move(other.m_text)) { other.m_text.clear(); }
    Secret& operator=(Secret&& other) noexcept
    {
        if (this != &other) {
            Clear();
            m_text.swap(other.m_text);
        }
        return *this;
    }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    ~Secret() { Clear(); }

    const std::string& Text() const { return m_text; }
    const char* c_str() const { return m_text.c_str(); }
    size_t size() const { return m_text.size(); }
    bool empty() const { return m_text.empty(); }
    char back() const { return m_text.back(); }
    bool operator==(const Secret& other) const { return m_text == other.m_text; }

    void Clear()
    {
        zeltcrypt::Wipe(m_text.data(), m_text.size());
        m_text.clear();
    }
    // A full block is copied into a larger one and wiped, so that no block
    // with secret bytes is freed unwiped.
    void Append(const char* bytes, size_t size)
    {
        if (m_text.size() + size > m_text.capacity())
            Grow(2 * (m_text.size() + size) + SecretCapacity);
        m_text.append(bytes, size);
    }
    void Append(char c) { Append(&c, 1); }
    // The first size bytes kept, the rest wiped; or filled up with c.
    void Resize(size_t size, char c = '\0')
    {
        if (size < m_text.size())
            zeltcrypt::Wipe(&m_text[size], m_text.size() - size);
        else if (size > m_text.capacity())
            Grow(size);
        m_text.resize(size, c);
    }
    // Room for size bytes written in place through Bytes(), so that the
    // block does not move while they are.
    void Reserve(size_t size)
    {
        if (size > m_text.capacity())
            Grow(size);
    }
    std::string& Bytes() { return m_text; }

private:
    void Grow(size_t size)
    {
        std::string larger;
        larger.reserve(size);
        larger = m_text;
        Clear();
        m_text.swap(larger);
    }
    std::string m_text;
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
        // An empty buffer has no block yet, and memcpy may not be given none.
        if (size == 0)
            return;
        if (m_size + size > m_capacity)
            Grow(m_size + size);
        std::memcpy(m_data + m_size, bytes, size);
        m_size += size;
    }
    void Append(const std::string& bytes) { Append(bytes.data(), bytes.size()); }
    void Append(char c) { Append(&c, 1); }
    // Room for size more bytes, written in place and then counted in by
    // Extend, so that a result is made where it is kept.
    char* MakeRoom(size_t size)
    {
        if (m_size + size > m_capacity)
            Grow(m_size + size);
        return m_data + m_size;
    }
    void Extend(size_t size) { m_size += size; }
    // The first size bytes kept, the rest wiped.
    void Shorten(size_t size)
    {
        if (size < m_size) {
            zeltcrypt::Wipe(m_data + size, m_size - size);
            m_size = size;
        }
    }

    const char* Data() const { return m_data; }
    char* Data() { return m_data; }
    size_t Size() const { return m_size; }
    // Empty again, its block kept and wiped.
    void Clear()
    {
        if (m_data)
            zeltcrypt::Wipe(m_data, m_size);
        m_size = 0;
    }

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
