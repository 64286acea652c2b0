// JSON, as appsettings.json holds it (comments and trailing commas too, as
// .NET's configuration reader takes them), read by rapidjson's SAX reader.
// A --field is a JSON Pointer ("/ConnectionStrings/Password") or a bare
// member name, which selects that member at any depth. The reader tells
// where a string ends; its start is the quote before it that no backslash
// escapes.
#include "Wipe.h"
#include "fields/Fields.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstdlib>
#include <cstring>

namespace zeltcrypt_tool::fields {
namespace {

// The reader's stack, where it decodes each string: its blocks are wiped
// before they are given back, as they held the file's passwords. Each
// block keeps its size in front.
class WipingAllocator {
public:
    void* Malloc(size_t size)
    {
        if (size == 0)
            return nullptr;
        auto* block = static_cast<size_t*>(std::malloc(size + sizeof(size_t)));
        if (!block)
            return nullptr;
        *block = size;
        return block + 1;
    }
    void* Realloc(void* original, size_t originalSize, size_t newSize)
    {
        void* grown = Malloc(newSize);
        if (original && grown)
            std::memcpy(grown, original, originalSize < newSize ? originalSize : newSize);
        Free(original);
        return grown;
    }
    static void Free(void* pointer)
    {
        if (!pointer)
            return;
        size_t* block = static_cast<size_t*>(pointer) - 1;
        zeltcrypt::Wipe(block + 1, *block);
        std::free(block);
    }
};

// A member name as a JSON Pointer writes it.
std::string PointerToken(const std::string& name)
{
    std::string token;
    for (char c : name)
        token += c == '~' ? std::string("~0") : c == '/' ? std::string("~1") : std::string(1, c);
    return token;
}

class Finder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Finder> {
public:
    Finder(std::string_view text, const rapidjson::MemoryStream& stream, const Selection& selection,
           std::vector<Span>& spans)
        : m_text(text), m_locator(text), m_stream(stream), m_selection(selection), m_spans(spans)
    {
    }

    bool String(const char* value, rapidjson::SizeType length, bool)
    {
        size_t field = 0;
        if (Selected(field)) {
            const size_t end = m_stream.Tell() - 1;  // the closing quote
            size_t open = end;
            while (open > 0) {
                --open;
                size_t backslashes = 0;
                while (open >= backslashes + 1 && m_text[open - backslashes - 1] == '\\')
                    ++backslashes;
                if (m_text[open] == '"' && backslashes % 2 == 0)
                    break;
            }
            Span span;
            span.offset = open + 1;
            span.length = end - open - 1;
            span.value = Secret(value, length);
            span.path = Path();
            span.field = field;
            m_locator.Locate(span.offset, span.line, span.column);
            m_spans.push_back(std::move(span));
        }
        return Done();
    }
    bool Key(const char* name, rapidjson::SizeType length, bool)
    {
        m_frames.back().key.assign(name, length);
        return true;
    }
    bool StartObject() { return Start(true); }
    bool StartArray() { return Start(false); }
    bool EndObject(rapidjson::SizeType) { return End(); }
    bool EndArray(rapidjson::SizeType) { return End(); }
    // Numbers, true, false and null: none is a text.
    bool Default()
    {
        // The reader stands after the number or word; the value starts
        // where its letters do.
        size_t start = m_stream.Tell();
        while (start > 0 && std::string_view("0123456789+-.eEtruefalsn").find(m_text[start - 1]) != std::string_view::npos)
            --start;
        Refuse("not a string", start);
        return Done();
    }

private:
    // An open object or array. Its path is m_path, which each level
    // lengthens and shortens again, so that no level keeps a copy of the
    // path to it (a file nested deep would need memory of its depth's square).
    struct Frame {
        bool object;
        size_t pathBefore;  // the length of m_path outside it
        std::string key;
        size_t index = 0;
    };

    // The last token of the current value's path.
    std::string Step() const
    {
        const Frame& in = m_frames.back();
        return in.object ? PointerToken(in.key) : std::to_string(in.index);
    }
    std::string Path() const { return m_frames.empty() ? "" : m_path + "/" + Step(); }
    // Whether pointer is the current value's path, made only when its
    // length says it may be.
    bool IsPath(const std::string& pointer) const
    {
        if (m_frames.empty() || pointer.size() <= m_path.size() ||
            pointer.compare(0, m_path.size(), m_path) != 0 || pointer[m_path.size()] != '/')
            return false;
        return pointer.compare(m_path.size() + 1, std::string::npos, Step()) == 0;
    }
    bool Selected(size_t& field) const
    {
        const bool member = !m_frames.empty() && m_frames.back().object;
        for (size_t i = 0; i < m_selection.fields.size(); ++i) {
            const std::string& wanted = m_selection.fields[i];
            if (wanted.empty())
                continue;
            if (wanted[0] == '/' ? IsPath(wanted) : member && wanted == m_frames.back().key) {
                field = i;
                return true;
            }
        }
        return false;
    }
    void Refuse(const char* why, size_t at)
    {
        size_t field = 0;
        if (!Selected(field))
            return;
        Span span;
        span.offset = at;
        span.path = Path();
        span.field = field;
        span.problem = why;
        m_locator.Locate(span.offset, span.line, span.column);
        m_spans.push_back(std::move(span));
    }
    bool Start(bool object)
    {
        Refuse(object ? "an object, not a string" : "an array, not a string", m_stream.Tell() - 1);
        const size_t before = m_path.size();
        if (!m_frames.empty())
            m_path += "/" + Step();
        m_frames.push_back({object, before, "", 0});
        return true;
    }
    bool End()
    {
        m_path.resize(m_frames.back().pathBefore);
        m_frames.pop_back();
        return Done();
    }
    // A value ends: the next one in an array has the next index.
    bool Done()
    {
        if (!m_frames.empty() && !m_frames.back().object)
            ++m_frames.back().index;
        return true;
    }

    std::string_view m_text;
    Locator m_locator;
    const rapidjson::MemoryStream& m_stream;
    const Selection& m_selection;
    std::vector<Span>& m_spans;
    std::vector<Frame> m_frames;
    std::string m_path;  // of the innermost open object or array
};

}  // namespace

bool ScanJson(std::string_view text, const Selection& selection, std::vector<Span>& spans, ScanError& error)
{
    rapidjson::MemoryStream stream(text.data(), text.size());
    Finder finder(text, stream, selection, spans);
    rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, WipingAllocator> reader;
    // Iterative: a file nested deep cannot exhaust the stack.
    constexpr unsigned flags = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag |
                               rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag;
    const rapidjson::ParseResult result = reader.Parse<flags>(stream, finder);
    if (result.IsError()) {
        LocateOffset(text, result.Offset(), error.line, error.column);
        // "Missing a comma or ']' after an array element." in the manner
        // of the tool's other messages.
        error.reason = rapidjson::GetParseError_En(result.Code());
        if (!error.reason.empty() && error.reason.back() == '.')
            error.reason.pop_back();
        if (!error.reason.empty() && error.reason[0] >= 'A' && error.reason[0] <= 'Z')
            error.reason[0] = static_cast<char>(error.reason[0] - 'A' + 'a');
        return false;
    }
    return true;
}

}  // namespace zeltcrypt_tool::fields
