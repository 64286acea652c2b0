// XML, such as a .NET app.config or web.config, read by pugixml in place:
// the values it decodes stay where they start in the buffer, so each one's
// offset is known; its raw bytes end at the quote that opened an attribute,
// or at the '<' after element text. A --field is an XPath 1.0 expression
// that selects attributes, elements or their text; a bare name is .NET's
// appSettings shorthand, //appSettings/add[@key='NAME']/@value.
#include "platform/Secret.h"
#include "fields/Fields.h"

#include <pugixml.hpp>

namespace zeltcrypt_tool::fields {
namespace {

// One character of XPath syntax makes a field an expression. An element's name alone, "config", is
// thus taken as an appSettings key; to reach the element it must be "/config". Barring quotes also
// keeps a name from ending the literal that XPathOf puts it in.
bool IsBareName(const std::string& field)
{
    return !field.empty() && field.find_first_of("/@[]()*=:'\"") == std::string::npos;
}

std::string XPathOf(const std::string& field)
{
    if (!IsBareName(field))
        return field;
    return "//appSettings/add[@key='" + field + "']/@value";
}

// Either value points at decoded, null-ended text, or problem says why there is none. attribute
// and cdata decide how ScanXml looks for the end of the raw bytes.
struct Found {
    const char* value;  // in the buffer that pugixml parsed
    bool attribute;
    bool cdata;
    const char* problem;
};

Found FindValue(const pugi::xpath_node& node)
{
    // Attributes come first, since for them node() is empty and only parent() leads to the
    // element.
    if (const pugi::xml_attribute attribute = node.attribute())
        return {attribute.value(), true, false, nullptr};
    pugi::xml_node element = node.node();
    if (element.type() == pugi::node_element) {
        pugi::xml_node text = element.first_child();
        if (!text)
            return {nullptr, false, false, "the element holds no text"};
        // A single text node must be the whole content: in "a<b/>c", or where a comment splits the
        // text, no one run of bytes is the value.
        if (text.next_sibling() || (text.type() != pugi::node_pcdata && text.type() != pugi::node_cdata))
            return {nullptr, false, false, "the element holds more than text"};
        element = text;
    }
    if (element.type() == pugi::node_pcdata || element.type() == pugi::node_cdata)
        return {element.value(), false, element.type() == pugi::node_cdata, nullptr};
    return {nullptr, false, false, "neither an attribute nor an element's text"};
}

}  // namespace

bool ScanXml(std::string_view text, const Selection& selection, std::vector<Span>& spans, ScanError& error)
{
    // The copy that pugixml parses holds every password of the file.
    Secret secret;
    secret.Reserve(text.size() + 1);
    secret.Append(text.data(), text.size());
    // buffer must outlive document, whose nodes point into it, and must not be resized after the
    // load. text itself stays undecoded, so the ends of raw values are looked for there.
    std::string& buffer = secret.Bytes();
    pugi::xml_document document;
    const pugi::xml_parse_result result =
        document.load_buffer_inplace(buffer.data(), buffer.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        LocateOffset(text, static_cast<size_t>(result.offset), error.line, error.column);
        error.reason = result.description();
        if (!error.reason.empty() && error.reason[0] >= 'A' && error.reason[0] <= 'Z')
            error.reason[0] = static_cast<char>(error.reason[0] - 'A' + 'a');
        return false;
    }
    Locator locator(text);
    for (size_t field = 0; field < selection.fields.size(); ++field) {
        pugi::xpath_node_set nodes;
        try {
            // Throws for a malformed expression, and also for one that yields no node set, such as
            // count(//add).
            nodes = document.select_nodes(XPathOf(selection.fields[field]).c_str());
        } catch (const pugi::xpath_exception& e) {
            error.reason = "--field " + selection.fields[field] + " is no XPath 1.0 expression: " + e.what();
            error.selection = true;
            return false;
        }
        for (const pugi::xpath_node& node : nodes) {
            const Found found = FindValue(node);
            Span span;
            span.path = selection.fields[field];
            span.field = field;
            const char* const start = found.value;
            // A pointer outside buffer has no offset in text. The match still becomes a span, with
            // a problem and its element's position, and the scan goes on.
            if (!start || start < buffer.data() || start > buffer.data() + buffer.size()) {
                span.problem = found.problem ? found.problem : "the value's place in the file is not known";
                const pugi::xml_node at = node.node() ? node.node() : node.parent();
                const ptrdiff_t offset = at.offset_debug();
                locator.Locate(offset > 0 ? static_cast<size_t>(offset) : 0, span.line, span.column);
                spans.push_back(std::move(span));
                continue;
            }
            span.offset = static_cast<size_t>(start - buffer.data());
            size_t end = std::string_view::npos;
            // The byte before an attribute's value is its opening quote, which cannot stand raw
            // inside it. For value="a&amp;b" the span covers 7 bytes, while the decoded value is
            // the 3 bytes a&b.
            if (found.attribute && span.offset > 0)
                end = text.find(text[span.offset - 1], span.offset);
            else if (found.cdata)
                end = text.find("]]>", span.offset);
            else if (!found.attribute)
                end = text.find('<', span.offset);
            locator.Locate(span.offset, span.line, span.column);
            if (end == std::string_view::npos) {
                span.problem = "the value's end in the file is not known";
            } else {
                span.length = end - span.offset;
                const std::string_view raw = text.substr(span.offset, span.length);
                // The raw bytes are checked, since pugixml turns a line break inside an attribute
                // into a space. A break written as &#10; passes, as its bytes lie on one line.
                if (raw.find_first_of("\r\n") != std::string_view::npos) {
                    span.problem = "the value spans lines; only a value on one line is rewritten";
                    span.length = 0;
                } else {
                    span.value = Secret(start);
                }
            }
            spans.push_back(std::move(span));
        }
    }
    // An expression that matches nothing is no failure here: it just adds no span.
    return true;
}

}  // namespace zeltcrypt_tool::fields
