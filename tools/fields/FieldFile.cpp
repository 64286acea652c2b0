#include "fields/FieldFile.h"

#include "Files.h"
#include "Messages.h"

#include <cerrno>

namespace zeltcrypt_tool::fields {
namespace {

// A configuration file is read whole; one this large is no configuration.
constexpr size_t MostBytes = 16u << 20;

}  // namespace

FieldFile::~FieldFile()
{
    Wipe(text);
    for (Span& span : spans)
        Wipe(span.value);
    for (std::string& result : results)
        Wipe(result);
}

bool FieldFile::Read(std::string& reason)
{
    InputFile input;
    if (output)
        input.Adopt(output->OpenForReading());
    else if (!input.Open(name)) {
        reason = ReasonFor(errno);
        return false;
    }
    char chunk[4096];
    for (;;) {
        const long got = input.Read(chunk, sizeof chunk);
        if (got < 0) {
            reason = ReasonFor(errno);
            return false;
        }
        if (got == 0)
            break;
        bytes.Append(chunk, static_cast<size_t>(got));
        if (bytes.Size() > MostBytes) {
            reason = "larger than " + std::to_string(MostBytes >> 20) + " MiB; no configuration file is";
            return false;
        }
    }
    zeltcrypt::Wipe(chunk, sizeof chunk);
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
        text.reserve(all.size() * 3 / 2 + SecretCapacity);
        text = Utf8OfUtf16(all.substr(2));
        return true;
    }
    if (all.substr(0, 2) == "\xFE\xFF") {
        reason = "UTF-16 big-endian text, which no host reads its configuration in";
        return false;
    }
    if (all.substr(0, 3) == ByteOrderMark)
        prefix = ByteOrderMark;
    text.reserve(all.size() + SecretCapacity);
    text.assign(all.substr(prefix.size()));
    return true;
}

std::string FieldFile::Rewritten(const char* mask) const
{
    std::string rewritten;
    rewritten.reserve(text.size() + 64 * spans.size() + SecretCapacity);
    size_t at = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
        if (!changed[i])
            continue;
        rewritten.append(text, at, spans[i].offset - at);
        rewritten += mask ? mask : results[i].c_str();
        at = spans[i].offset + spans[i].length;
    }
    rewritten.append(text, at, std::string::npos);
    return rewritten;
}

void FieldFile::Rewrite(SecretBuffer& into) const
{
    std::string rewritten = Rewritten();
    std::string bytes16 = utf16 ? Utf16OfUtf8(rewritten) : std::string();
    // Nothing is appended to an empty buffer, which has no block yet.
    const std::string* const parts[] = {&prefix, utf16 ? &bytes16 : &rewritten};
    for (const std::string* part : parts)
        if (!part->empty())
            into.Append(*part);
    Wipe(bytes16);
    Wipe(rewritten);
}

}  // namespace zeltcrypt_tool::fields
