// YAML, read by libyaml's event parser, whose marks say where each scalar
// starts and ends (in characters, counted here into bytes). A --field is a
// path of mapping keys and sequence indexes, "db/password", or a bare key,
// which selects that key at any depth. Plain, single-quoted and
// double-quoted scalars on one line are rewritten; a block scalar (| or >)
// or a value over several lines is refused, since its bytes are not the
// value's alone.
#include "fields/Fields.h"

#include "Wipe.h"

#include <yaml.h>

#include <cstdint>

namespace zeltcrypt_tool::fields {
namespace {

// Far beyond any configuration's depth. libyaml looks at every open level
// for each token of a flow, so that its time grows with the depth squared:
// 16 MiB of "[" would take hours.
constexpr size_t MostLevels = 1000;

// An open mapping or sequence. Its path is the end of the run's path from
// pathStart on, which each level lengthens and shortens again, so that no
// level keeps a copy of the path to it (a file nested deep would need
// memory of its depth's square).
struct Frame {
    bool mapping;
    size_t pathBefore, pathStart;  // the run's path outside it, and where its own begins
    std::string key;
    bool expectKey = true;
    size_t index = 0;
};

// The path of the innermost open collection, and the frames of all.
struct Place {
    std::string path;
    std::vector<Frame> frames;

    std::string_view Container() const
    {
        return std::string_view(path).substr(frames.empty() ? path.size() : frames.back().pathStart);
    }
    std::string Step() const
    {
        const Frame& in = frames.back();
        return in.mapping ? in.key : std::to_string(in.index);
    }
    // The path of the current value: its container's, and its own step.
    std::string Path() const
    {
        if (frames.empty())
            return "";
        const std::string_view container = Container();
        return container.empty() ? Step() : std::string(container) + "/" + Step();
    }
    // Whether wanted is Path(), made only when its length says it may be.
    bool IsPath(const std::string& wanted) const
    {
        if (frames.empty())
            return wanted.empty();
        const std::string_view container = Container();
        const size_t skip = container.empty() ? 0 : container.size() + 1;
        if (wanted.size() < skip || (skip && (wanted.compare(0, container.size(), container) != 0 ||
                                              wanted[container.size()] != '/')))
            return false;
        return wanted.compare(skip, std::string::npos, Step()) == 0;
    }
    // A collection opened: in a key's place it is "?", where nothing is
    // selected below it.
    void Open(bool mapping, bool inKey)
    {
        const size_t before = path.size();
        size_t start = frames.empty() ? 0 : frames.back().pathStart;
        if (inKey) {
            path += "?";
            start = before;
        } else if (!frames.empty()) {
            const std::string step = Step();
            path += Container().empty() ? step : "/" + step;
        }
        frames.push_back({mapping, before, start, "", true, 0});
    }
    void Close()
    {
        path.resize(frames.back().pathBefore);
        frames.pop_back();
    }
};

class Parser {
public:
    explicit Parser(std::string_view text)
    {
        yaml_parser_initialize(&m_parser);
        yaml_parser_set_encoding(&m_parser, YAML_UTF8_ENCODING);
        yaml_parser_set_input_string(&m_parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;
    // Its buffers hold the file's text, passwords and all.
    ~Parser()
    {
        const auto wipe = [](void* start, void* end) {
            if (start && end > start)
                zeltcrypt::Wipe(start, static_cast<size_t>(static_cast<unsigned char*>(end) -
                                                           static_cast<unsigned char*>(start)));
        };
        wipe(m_parser.buffer.start, m_parser.buffer.end);
        wipe(m_parser.raw_buffer.start, m_parser.raw_buffer.end);
        yaml_parser_delete(&m_parser);
    }
    yaml_parser_t* operator->() { return &m_parser; }
    yaml_parser_t* Get() { return &m_parser; }

private:
    yaml_parser_t m_parser;
};

class Event {
public:
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    ~Event()
    {
        if (m_event.type == YAML_SCALAR_EVENT && m_event.data.scalar.value)
            zeltcrypt::Wipe(m_event.data.scalar.value, m_event.data.scalar.length);
        yaml_event_delete(&m_event);
    }
    yaml_event_t* Get() { return &m_event; }
    yaml_event_t* operator->() { return &m_event; }

private:
    yaml_event_t m_event{};
};

bool StartsCharacter(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// The byte offset of each character of a UTF-8 text, and of its end: in 4
// bytes each, since a configuration file is read only up to 16 MiB, and
// counted first, so that a text of many bytes a character takes no more.
std::vector<uint32_t> CharacterOffsets(std::string_view text)
{
    size_t count = 0;
    for (const char c : text)
        count += StartsCharacter(c);
    std::vector<uint32_t> offsets;
    offsets.reserve(count + 1);
    for (size_t i = 0; i < text.size(); ++i)
        if (StartsCharacter(text[i]))
            offsets.push_back(static_cast<uint32_t>(i));
    offsets.push_back(static_cast<uint32_t>(text.size()));
    return offsets;
}

bool Selects(const Selection& selection, const Place& place, size_t& field)
{
    const std::vector<Frame>& frames = place.frames;
    for (size_t i = 0; i < selection.fields.size(); ++i) {
        const std::string& wanted = selection.fields[i];
        const bool bare = wanted.find('/') == std::string::npos;
        if (place.IsPath(wanted) || (bare && !frames.empty() && frames.back().mapping && wanted == frames.back().key)) {
            field = i;
            return true;
        }
    }
    return false;
}

// A value is done: a mapping waits for its next key, a sequence counts.
void Advance(std::vector<Frame>& frames)
{
    if (frames.empty())
        return;
    if (frames.back().mapping)
        frames.back().expectKey = true;
    else
        ++frames.back().index;
}

}  // namespace

bool ScanYaml(std::string_view text, const Selection& selection, std::vector<Span>& spans, ScanError& error)
{
    Parser parser(text);
    // Never so for a file read whole, but a text past 4-byte offsets would
    // have its values' bytes misplaced.
    if (text.size() > UINT32_MAX) {
        error.reason = "larger than a configuration file is";
        return false;
    }
    const std::vector<uint32_t> offsets = CharacterOffsets(text);
    const auto byteAt = [&](size_t index) -> size_t {
        return offsets[index < offsets.size() ? index : offsets.size() - 1];
    };
    Locator locator(text);
    Place place;
    std::vector<Frame>& frames = place.frames;
    for (;;) {
        Event event;
        if (!yaml_parser_parse(parser.Get(), event.Get())) {
            error.line = parser->problem_mark.line + 1;
            error.column = parser->problem_mark.column + 1;
            error.reason = parser->problem ? parser->problem : "not YAML";
            if (parser->context)
                error.reason = std::string(parser->context) + ": " + error.reason;
            return false;
        }
        const yaml_event_type_t type = event->type;
        if (type == YAML_STREAM_END_EVENT)
            return true;
        const bool inKey = !frames.empty() && frames.back().mapping && frames.back().expectKey;
        if (type == YAML_MAPPING_START_EVENT || type == YAML_SEQUENCE_START_EVENT) {
            if (frames.size() == MostLevels) {
                error.line = event->start_mark.line + 1;
                error.column = event->start_mark.column + 1;
                error.reason = "nested deeper than " + std::to_string(MostLevels) + " levels";
                return false;
            }
            place.Open(type == YAML_MAPPING_START_EVENT, inKey);
            continue;
        }
        if (type == YAML_MAPPING_END_EVENT || type == YAML_SEQUENCE_END_EVENT) {
            place.Close();
            if (!frames.empty() && frames.back().mapping && frames.back().expectKey) {
                frames.back().key = "?";  // a key that is a collection: nothing to select below it
                frames.back().expectKey = false;
            } else {
                Advance(frames);
            }
            continue;
        }
        if (type == YAML_ALIAS_EVENT) {
            if (inKey) {
                frames.back().key = "*";
                frames.back().expectKey = false;
            } else {
                Advance(frames);
            }
            continue;
        }
        if (type != YAML_SCALAR_EVENT)
            continue;
        const auto& scalar = event->data.scalar;
        // In libyaml's scalar, which is wiped when the event goes.
        const std::string_view value(reinterpret_cast<const char*>(scalar.value), scalar.length);
        if (inKey) {
            frames.back().key = std::string(value);
            frames.back().expectKey = false;
            continue;
        }
        size_t field = 0;
        if (Selects(selection, place, field)) {
            Span span;
            span.path = place.Path();
            span.field = field;
            size_t start = byteAt(event->start_mark.index), end = byteAt(event->end_mark.index);
            const bool quoted = scalar.style == YAML_SINGLE_QUOTED_SCALAR_STYLE ||
                                scalar.style == YAML_DOUBLE_QUOTED_SCALAR_STYLE;
            const std::string_view raw = text.substr(start, end - start);
            if (scalar.style == YAML_LITERAL_SCALAR_STYLE || scalar.style == YAML_FOLDED_SCALAR_STYLE) {
                span.problem = "a block scalar (| or >); only a value on one line is rewritten";
            } else if (raw.find_first_of("\r\n") != std::string_view::npos) {
                span.problem = "the value spans lines; only a value on one line is rewritten";
            } else if (quoted) {
                // After any tag or anchor, the quote that opens it.
                const char quote = scalar.style == YAML_SINGLE_QUOTED_SCALAR_STYLE ? '\'' : '"';
                start = text.find(quote, start) + 1;
                end -= 1;
                span.value = Secret(value.data(), value.size());
            } else if (raw.size() >= value.size() && raw.substr(raw.size() - value.size()) == value) {
                start = end - value.size();  // a plain scalar on one line is its own bytes
                span.value = Secret(value.data(), value.size());
            } else {
                span.problem = "the value's bytes in the file are not known";
            }
            span.offset = start;
            span.length = span.problem.empty() ? end - start : 0;
            locator.Locate(start, span.line, span.column);
            spans.push_back(std::move(span));
        }
        Advance(frames);
    }
}

}  // namespace zeltcrypt_tool::fields
