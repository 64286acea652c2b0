// check's report on fields, written as lines or as JSON (CheckReport.h).
#include "fields/CheckReport.h"

#include "Messages.h"
#include "Text.h"
#include "platform/Platform.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace zeltcrypt_tool::fields {
namespace {

void WriteLines(const std::vector<CheckEntry>& entries, SecretBuffer& out)
{
    for (const CheckEntry& entry : entries) {
        std::string line = FileName(entry.file) + ":";
        if (entry.line == 0) {
            line += " " + EscapeName(entry.path) + ": matches nothing";
        } else {
            line += std::to_string(entry.line) + ":" + std::to_string(entry.column) + ": " + EscapeName(entry.path) +
                    ": " + (entry.problem.empty() ? "ok" : entry.problem);
            // count covers the whole file, so two values at one path give two lines, each with the
            // note that the file holds 2 values.
            if (entry.count > 1)
                line += " (the file holds " + std::to_string(entry.count) + " values at this path)";
        }
        out.Append(line + platform::NewLine);
    }
}

void Put(rapidjson::Writer<rapidjson::StringBuffer>& json, const std::string& text)
{
    // The size is passed so that the writer does not stop at a zero byte inside the text.
    json.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
}

// {"ok": BOOL, "values": [{"file", "line", "column", "path", "ok",
// "problem"?, "count"}...], "unmatched": [{"file", "field"}...]}
void WriteJson(const std::vector<CheckEntry>& entries, SecretBuffer& out)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> json(buffer);
    // The writer emits as it goes and "ok" comes first, so the whole list is read before the
    // object begins. One unmatched selector or one problem makes it false; an empty list leaves it
    // true.
    bool ok = true;
    for (const CheckEntry& entry : entries)
        ok = ok && entry.line != 0 && entry.problem.empty();
    json.StartObject();
    json.Key("ok");
    json.Bool(ok);
    json.Key("values");
    json.StartArray();
    for (const CheckEntry& entry : entries) {
        if (entry.line == 0)
            continue;
        json.StartObject();
        json.Key("file");
        Put(json, FileName(entry.file));
        json.Key("line");
        json.Uint64(entry.line);
        json.Key("column");
        json.Uint64(entry.column);
        json.Key("path");
        Put(json, EscapeName(entry.path));
        json.Key("ok");
        json.Bool(entry.problem.empty());
        if (!entry.problem.empty()) {
            json.Key("problem");
            Put(json, entry.problem);
        }
        json.Key("count");
        json.Uint64(entry.count);
        json.EndObject();
    }
    json.EndArray();
    json.Key("unmatched");
    json.StartArray();
    // A second pass over the same entries, since "values" must be closed before "unmatched" can
    // open in the streamed output.
    for (const CheckEntry& entry : entries) {
        if (entry.line != 0)
            continue;
        json.StartObject();
        json.Key("file");
        Put(json, FileName(entry.file));
        json.Key("field");
        Put(json, EscapeName(entry.path));
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    out.Append(std::string(buffer.GetString(), buffer.GetSize()) + platform::NewLine);
}

}  // namespace

void WriteCheckReport(const std::vector<CheckEntry>& entries, bool json, SecretBuffer& out)
{
    if (json)
        WriteJson(entries, out);
    else
        WriteLines(entries, out);
}

}  // namespace zeltcrypt_tool::fields
