// Splits a fuzzer's bytes into the pieces a target needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }

    // Up to length bytes, fewer when the input runs out.
    std::string Take(size_t length)
    {
        const size_t taken = length < m_size - m_at ? length : m_size - m_at;
        std::string s(reinterpret_cast<const char*>(m_data + m_at), taken);
        m_at += taken;
        return s;
    }

    std::string Rest() { return Take(m_size - m_at); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// A C string without inner zero bytes: everything up to the first zero.
inline std::string CString(const std::string& s)
{
    return s.substr(0, s.find('\0'));
}

}  // namespace fuzz
