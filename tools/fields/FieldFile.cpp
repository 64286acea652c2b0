// One configuration file of a run on fields: read and decoded, and its
// bytes rewritten with the values that change (FieldFile.h).
#include "fields/FieldFile.h"

#include "Files.h"
#include "Messages.h"

#include <cerrno>
#include <cstring>

namespace zeltcrypt_tool::fields {
namespace {

// A configuration file is read whole; one this large is no configuration.
constexpr size_t MostBytes = 16u << 20;

}  // namespace

// Its secrets (text, the spans' values, the results) wipe themselves.
FieldFile::~FieldFile() = default;

bool FieldFile::Read(std::string& reason)
{
    InputFile input;
    if (output)
        input.Adopt(output->OpenForReading());
    else if (!input.Open(name)) {
        reason = ReasonFor(errno);
        return false;
    }
    // Wiped however the loop is left: the file's bytes may be passwords.
    struct Chunk {
        char bytes[4096];
    };
    zeltcrypt::Wiped<Chunk> chunk;
    for (;;) {
        const long got = input.Read(chunk.bytes, sizeof chunk.bytes);
        if (got < 0) {
            reason = ReasonFor(errno);
            return false;
        }
        if (got == 0)
            break;
        bytes.Append(chunk.bytes, static_cast<size_t>(got));
        if (bytes.Size() > MostBytes) {
            reason = "larger than " + std::to_string(MostBytes >> 20) + " MiB; no configuration file is";
            return false;
        }
    }
    const std::string_view all(bytes.Data(), bytes.Size());
    if (all.substr(0, 2) == "\xFF\xFE" && all.substr(0, 3) != "\xFF\xFE\x00") {
        if (format != Format::Reg) {
            reason = "UTF-16 text; only a .reg file is read in UTF-16";
            return false;
        }
        if (all.size() % 2 != 0) {
            reason = "UTF-16 text with an odd number of bytes";
            return false;
        }
        prefix = "\xFF\xFE";
        utf16 = true;
        text = Utf8OfUtf16(all.substr(2));
        return true;
    }
    if (all.substr(0, 2) == "\xFE\xFF") {
        reason = "UTF-16 big-endian text, which no host reads its configuration in";
        return false;
    }
    if (all.substr(0, 3) == ByteOrderMark)
        prefix = ByteOrderMark;
    text.Reserve(all.size() - prefix.size());
    text.Append(all.data() + prefix.size(), all.size() - prefix.size());
    return true;
}

Secret FieldFile::Rewritten(const char* mask) const
{
    Secret rewritten;
    rewritten.Reserve(text.size() + 64 * spans.size());
    size_t at = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
        if (!changed[i])
            continue;
        rewritten.Append(text.c_str() + at, spans[i].offset - at);
        if (mask)
            rewritten.Append(mask, std::strlen(mask));
        else
            rewritten.Append(results[i].c_str(), results[i].size());
        at = spans[i].offset + spans[i].length;
    }
    rewritten.Append(text.c_str() + at, text.size() - at);
    return rewritten;
}

void FieldFile::Rewrite(SecretBuffer& into) const
{
    const Secret rewritten = Rewritten();
    const Secret bytes16 = utf16 ? Utf16OfUtf8(rewritten.Text()) : Secret();
    // Nothing is appended to an empty buffer, which has no block yet.
    const std::string* const parts[] = {&prefix, utf16 ? &bytes16.Text() : &rewritten.Text()};
    for (const std::string* part : parts)
        if (!part->empty())
            into.Append(*part);
}

}  // namespace zeltcrypt_tool::fields
