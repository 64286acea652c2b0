// The tool's readers of configuration files: any bytes in any format give
// spans inside the text, in order once sorted, apart, and on one line; or
// an error with a reason. A .reg file's UTF-16 comes back as it was.
#include "FuzzInput.h"
#include "Support.h"
#include "fields/Fields.h"

#include <algorithm>
#include <cstdint>
#include <string>

using testing_support::Require;
using namespace zeltcrypt_tool::fields;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const Format formats[] = {Format::Ini, Format::Properties, Format::Env, Format::Reg,
                              Format::Xml, Format::Json, Format::Yaml, Format::Match};
    const Format format = formats[input.Byte() % 8];
    const std::string text = input.Rest();
    const Selection selection{{"Password", "db/password", "/a/b", "//add/@value", "DbPassword", "a/0/b"},
                              format == Format::Match ? "Password=([^;]*)" : ""};
    std::vector<Span> spans;
    ScanError error;
    if (!ScannerOf(format)(text, selection, spans, error)) {
        Require(!error.reason.empty(), "an error has a reason");
        return 0;
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.offset < b.offset; });
    size_t end = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
        const Span& span = spans[i];
        Require(span.offset + span.length <= text.size(), "a span lies inside the text");
        Require(span.field < selection.fields.size(), "a span names its field");
        if (!span.problem.empty())
            continue;
        const bool same = i > 0 && span.offset == spans[i - 1].offset && span.length == spans[i - 1].length;
        Require(same || span.offset >= end, "spans do not overlap");
        Require(text.substr(span.offset, span.length).find_first_of("\r\n") == std::string::npos,
                "a value to rewrite is on one line");
        end = span.offset + span.length;
    }
    const std::string even = text.substr(0, text.size() / 2 * 2);
    Require(Utf16OfUtf8(Utf8OfUtf16(even).Text()).Text() == even, "UTF-16 comes back as it was");
    return 0;
}
