// What the modules share beside the lines: the names of the formats, the
// extensions that give them, where an offset stands, and a .reg file's
// UTF-16.
#include "fields/Fields.h"

#include <algorithm>

namespace zeltcrypt_tool::fields {
namespace {

// One table ties each format to its name, its file extensions and its scan function, and the
// lookups by name, by file and by Format all walk it, so a new format needs a row here beside its
// enumerator. Apart from the table, Locator turns byte offsets into lines and columns, keeping its
// place between calls, and two functions carry text between UTF-16 LE and UTF-8.
struct FormatRow {
    Format format;
    const char* name;
    std::vector<const char*> extensions;
    ScanFunction scan;
};

const FormatRow& RowOf(Format format);

// Built once, on the first call. Names and extensions must be in lower case, as they are compared
// with lowered input. The match row has no extension, so only its name can choose it.
const std::vector<FormatRow>& Rows()
{
    static const std::vector<FormatRow> rows = {
        {Format::Ini, "ini", {".ini", ".cfg", ".conf"}, ScanIni},
        {Format::Properties, "properties", {".properties"}, ScanProperties},
        {Format::Env, "env", {".env"}, ScanEnv},
        {Format::Reg, "reg", {".reg"}, ScanReg},
        {Format::Xml, "xml", {".xml", ".config"}, ScanXml},
        {Format::Json, "json", {".json"}, ScanJson},
        {Format::Yaml, "yaml", {".yaml", ".yml"}, ScanYaml},
        {Format::Match, "match", {}, ScanMatch},
    };
    return rows;
}

// The first row, ini, is returned only for a value that is none of the enumerators, since each of
// those has a row.
const FormatRow& RowOf(Format format)
{
    for (const FormatRow& row : Rows())
        if (row.format == format)
            return row;
    return Rows().front();
}

// ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return text;
}

}  // namespace

bool FormatNamed(const std::string& name, Format& format)
{
    for (const FormatRow& row : Rows())
        if (Lower(name) == row.name) {
            format = row.format;
            return true;
        }
    return false;
}

// Both separators are cut at on any platform: "C:\conf\App.INI" becomes "app.ini" and gives Ini.
// On false, format is left as it was.
bool FormatOfFile(const std::string& file, Format& format)
{
    const size_t slash = file.find_last_of("/\\");
    const std::string base = Lower(file.substr(slash == std::string::npos ? 0 : slash + 1));
    for (const FormatRow& row : Rows())
        for (const char* extension : row.extensions) {
            const std::string ending = extension;
            // ".env" is a whole name as often as an ending; "app.env" too.
            if (base.size() >= ending.size() && base.compare(base.size() - ending.size(), ending.size(), ending) == 0) {
                format = row.format;
                return true;
            }
        }
    return false;
}

ScanFunction ScannerOf(Format format)
{
    return RowOf(format).scan;
}

const char* NameOf(Format format)
{
    return RowOf(format).name;
}

// Counts from the start of text at each call; for many offsets in one text keep a Locator.
void LocateOffset(std::string_view text, size_t offset, size_t& line, size_t& column)
{
    Locator(text).Locate(offset, line, column);
}

void Locator::Locate(size_t offset, size_t& line, size_t& column)
{
    if (offset < m_at) {
        m_at = 0;
        m_line = 1;
        m_start = 0;
    }
    // A line ends in "\n", "\r\n" or a lone "\r".
    for (; m_at < offset && m_at < m_text.size(); ++m_at)
        if (m_text[m_at] == '\n' ||
            (m_text[m_at] == '\r' && (m_at + 1 >= m_text.size() || m_text[m_at + 1] != '\n'))) {
            ++m_line;
            m_start = m_at + 1;
        }
    line = m_line;
    // Cannot wrap below zero: m_start never passes m_at, and m_at never passes offset once the
    // reset above is done.
    column = offset - m_start + 1;
}

Secret Utf8OfUtf16(std::string_view bytes)
{
    Secret text;
    // Low byte first; the casts to unsigned char keep bytes from 0x80 up from being sign-extended.
    const auto unit = [&](size_t i) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) |
               static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    };
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        unsigned code = unit(i);
        if (code >= 0xD800 && code <= 0xDBFF && i + 3 < bytes.size()) {
            const unsigned low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of i then
                // passes over the low half.
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        if (code < 0x80) {
            text.Append(static_cast<char>(code));
        } else if (code < 0x800) {
            text.Append(static_cast<char>(0xC0 | code >> 6));
            text.Append(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            text.Append(static_cast<char>(0xE0 | code >> 12));
            text.Append(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
            text.Append(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            text.Append(static_cast<char>(0xF0 | code >> 18));
            text.Append(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
            text.Append(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
            text.Append(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return text;
}

// The reverse of Utf8OfUtf16. It takes the length from the lead byte and does not validate, so
// text must already be UTF-8, apart from the three-byte surrogates.
Secret Utf16OfUtf8(std::string_view text)
{
    Secret bytes;
    const auto put = [&](unsigned unit) {
        bytes.Append(static_cast<char>(unit & 0xFF));
        bytes.Append(static_cast<char>(unit >> 8));
    };
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        const unsigned c = p[i];
        const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // The mask drops the length bits of the lead byte: 0x1F, 0x0F and 0x07 for two, three and
        // four bytes.
        unsigned code = length == 1 ? c : c & (0xFFu >> (length + 1));
        for (size_t k = 1; k < length && i + k < text.size(); ++k)
            code = code << 6 | (p[i + k] & 0x3F);
        i += length;
        if (code >= 0x10000) {
            // 0x1F600 less 0x10000 is 0xF600: its top ten bits, 0x3D, give D83D, the low ten,
            // 0x200, give DE00.
            put(0xD800 + ((code - 0x10000) >> 10));
            put(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            put(code);
        }
    }
    return bytes;
}

}  // namespace zeltcrypt_tool::fields
