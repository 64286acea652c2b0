/*
 * Gives tests their inputs and expected values: rows of known answers, hex conversions, replayable
 * random text, and Base64 coding that doesn't call the library. Strings carry raw bytes here,
 * zeros included, so conversions go by length and not by a terminator. The environment can fix the
 * seed and the number of cases. CallExport then runs an export on a prefilled buffer and returns
 * all of it for comparison.
 */
#include "Support.h"

#include "Reference.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace testing_support {

std::vector<std::vector<std::string>> ReadVectors(const std::string& name)
{
    std::ifstream file(std::string(ZELTCRYPT_VECTORS_DIR) + "/" + name);
    if (!file)
        throw std::runtime_error("cannot open vector file " + name);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(file, line);) {
        // A blank line is not skipped; it becomes a row without fields.
        if (!line.empty() && line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string field; std::getline(in, field, '\t');)
            fields.push_back(field);
        // getline yields nothing after a final tab, so "D", tab, "00", tab would give two fields;
        // the empty third one is added here.
        if (!line.empty() && line.back() == '\t')
            fields.emplace_back();
        rows.push_back(fields);
    }
    return rows;
}

Bytes FromHex(const std::string& hex)
{
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string ToHex(const Bytes& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

Bytes BytesOf(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

std::string StringOfHex(const std::string& hex)
{
    const Bytes bytes = FromHex(hex);
    return std::string(bytes.begin(), bytes.end());
}

std::mt19937_64 SeededEngine()
{
    uint64_t seed;
    // Base 0 accepts the seed in decimal, in hex after 0x, or in octal after a leading 0.
    if (const char* given = std::getenv("ZELTCRYPT_SEED"))
        seed = std::strtoull(given, nullptr, 0);
    else
        seed = (static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
    std::cout << "[   SEED   ] ZELTCRYPT_SEED=" << seed << std::endl;
    return std::mt19937_64(seed);
}

std::string RandomText(std::mt19937_64& engine, size_t length, bool highBytes)
{
    // Zero is never drawn, since it would end the text early when passed as a C string.
    std::uniform_int_distribution<int> byte(highBytes ? 1 : 32, highBytes ? 255 : 126);
    std::string s;
    while (s.size() < length)
        s += static_cast<char>(byte(engine));
    return s;
}

Bytes KeyBufferOf(const Bytes& key)
{
    Bytes buffer(ZELTCRYPT_KEY_TEXT_MAX + 1, 0);  // the key buffer: the longest key text and a zero byte
    std::copy(key.begin(), key.end(), buffer.begin());
    return buffer;
}

Bytes IdeaKeyOf(const std::string& keyText)
{
    Bytes key = BytesOf(keyText.substr(0, 16));
    key.resize(16, 0);
    return key;
}

int CaseCount(int fallback)
{
    const char* given = std::getenv("ZELTCRYPT_CASES");
    return given ? std::atoi(given) : fallback;
}

unsigned CoresToUse()
{
#if defined(__linux__) && defined(CPU_COUNT)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    // hardware_concurrency may return 0 when the count is unknown, hence the minimum of one.
    return std::max(1u, std::thread::hardware_concurrency());
}

std::string ReferenceBase64(const Bytes& bytes)
{
    const char* alphabet = reference::Alphabet;
    std::string text;
    uint32_t bits = 0;
    int count = 0;
    for (unsigned char b : bytes) {
        // Only the low count bits are still unwritten; older ones shift out of the top unused.
        bits = (bits << 8) | b;
        count += 8;
        while (count >= 6) {
            count -= 6;
            text += alphabet[(bits >> count) & 63];
        }
    }
    // Leftover bits are filled with zeros on the right: the byte 0x4D gives 19 (T), leaves the
    // bits 01, which become 16 (Q), and the text ends as TQ==.
    if (count > 0)
        text += alphabet[(bits << (6 - count)) & 63];
    while (text.size() % 4 != 0)
        text += '=';
    return text;
}

Bytes ReferenceLenientDecode(const std::string& text)
{
    const std::string alphabet = reference::Alphabet;
    unsigned s[4];
    Bytes bytes;
    for (size_t group = 0; group < text.size(); group += 4) {
        for (size_t place = 0; place < 4; ++place) {
            const size_t at = group + place;
            // The end of the text counts as "=" here, and the bytes already decoded from this
            // group are kept.
            if (place >= 2 && (at >= text.size() || text[at] == '='))
                return bytes;
            const size_t found = at < text.size() ? alphabet.find(text[at]) : std::string::npos;
            s[place] = found == std::string::npos ? 255u : static_cast<unsigned>(found);
            // A missing or foreign character enters as 255 and is not rejected: "A" alone has s[0]
            // = 0 and s[1] = 255, so it decodes to the single byte 3.
            if (place == 1)
                bytes.push_back(static_cast<unsigned char>((s[0] << 2) | ((s[1] >> 4) & 3)));
            if (place == 2)
                bytes.push_back(static_cast<unsigned char>((s[1] << 4) | ((s[2] >> 2) & 15)));
            if (place == 3)
                bytes.push_back(static_cast<unsigned char>((s[2] << 6) | s[3]));
        }
    }
    return bytes;
}

CallResult CallExport(ExportFn fn, const char* key, const char* input, int outSize)
{
    // At least one byte is allocated, so an outSize of zero or less still goes to the export
    // unchanged with a valid pointer.
    std::string out(outSize > 0 ? static_cast<size_t>(outSize) : 1, CallFill);
    const int code = fn(key, input, out.data(), outSize);
    return {code, out};
}

}  // namespace testing_support
