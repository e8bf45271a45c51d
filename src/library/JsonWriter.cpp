// The JSON text writer: escaping, number forms and the two layouts.
#include "library/JsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

JsonNode::JsonNode(bool b) : type_(Type::Bool), bool_(b) {}
JsonNode::JsonNode(int n) : type_(Type::Integer), integer_(n) {}
JsonNode::JsonNode(qint64 n) : type_(Type::Integer), integer_(n) {}
JsonNode::JsonNode(double d) : type_(Type::Double), double_(d) {}
JsonNode::JsonNode(const QString& s) : type_(Type::String), string_(s) {}

JsonNode JsonNode::array()
{
    JsonNode n;
    n.type_ = Type::Array;
    return n;
}

JsonNode JsonNode::object()
{
    JsonNode n;
    n.type_ = Type::Object;
    return n;
}

JsonNode& JsonNode::append(JsonNode element)
{
    elements_.push_back(std::move(element));
    return *this;
}

JsonNode& JsonNode::insert(const QString& key, JsonNode value)
{
    members_.emplace_back(key, std::move(value));
    return *this;
}

namespace {

// Appends through a stack buffer: one append per number, no temporary array.
template <class T> void appendChars(QByteArray& out, T value)
{
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, end - buf);
}

void appendNumber(QByteArray& out, double value)
{
    if (!std::isfinite(value))
        out += "null"; // JSON has no such numbers
    else if (std::trunc(value) == value && std::fabs(value) < 1e17)
        appendChars(out, static_cast<long long>(value));
    else
        appendChars(out, value);
}

// What an ASCII character becomes inside a string literal: itself (empty
// text) or its escape.
const char* asciiEscape(char16_t c, bool escapeSlashes)
{
    switch (c) {
    case '"':
        return "\\\"";
    case '\\':
        return "\\\\";
    case '/':
        return escapeSlashes ? "\\/" : "";
    case '\b':
        return "\\b";
    case '\f':
        return "\\f";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    default:
        return "";
    }
}

// The string's UTF-8 form with the JSON escapes, appended straight to `out`.
// Runs of plain ASCII are copied at once; runs of other characters go through
// QString's own UTF-8 conversion, so unpaired surrogates come out as before.
// A run boundary is always an ASCII character, never inside a surrogate pair.
void appendStringLiteral(QByteArray& out, QStringView s, bool escapeSlashes)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    const char16_t* p = s.utf16();
    const char16_t* const end = p + s.size();
    char plain[256];
    while (p < end) {
        if (*p >= 0x80) {
            const char16_t* start = p;
            while (p < end && *p >= 0x80)
                ++p;
            out += QStringView(start, p).toUtf8();
            continue;
        }
        // Plain ASCII: gathered in a buffer and appended in blocks.
        int n = 0;
        while (p < end && *p < 0x80 && n < int(sizeof plain)) {
            const char16_t c = *p;
            const bool special = c < 0x20 || c == '"' || c == '\\' || c == '/';
            if (!special) {
                plain[n++] = char(c);
                ++p;
                continue;
            }
            if (n > 0) {
                out.append(plain, n);
                n = 0;
            }
            if (const char* escape = asciiEscape(c, escapeSlashes); *escape) {
                out += escape;
            } else if (c < 0x20) {
                const char unicodeEscape[] = {'\\',        'u', '0', '0', hex[(c >> 4) & 0xF],
                                              hex[c & 0xF]};
                out.append(unicodeEscape, sizeof unicodeEscape);
            } else {
                out += char(c);
            }
            ++p;
        }
        out.append(plain, n);
    }
    out += '"';
}

} // namespace

QByteArray JsonWriter::numberText(double value)
{
    QByteArray out;
    appendNumber(out, value);
    return out;
}

QByteArray JsonWriter::stringLiteral(const QString& s, bool escapeSlashes)
{
    QByteArray out;
    appendStringLiteral(out, s, escapeSlashes);
    return out;
}

namespace {

void writeNode(QByteArray& out, const JsonNode& node, const JsonWriter::Options& options,
               int depth);

void newline(QByteArray& out, const JsonWriter::Options& options, int depth)
{
    if (!options.pretty)
        return;
    out += '\n';
    out.append(depth * 2, ' ');
}

} // namespace

// Friend access is needed for the node's members, so the recursion lives in a
// class-scope helper.
struct JsonWriterAccess {
    static void write(QByteArray& out, const JsonNode& node, const JsonWriter::Options& options,
                      int depth)
    {
        switch (node.type_) {
        case JsonNode::Type::Null:
            out += "null";
            return;
        case JsonNode::Type::Bool:
            out += node.bool_ ? "true" : "false";
            return;
        case JsonNode::Type::Integer:
            appendChars(out, static_cast<long long>(node.integer_));
            return;
        case JsonNode::Type::Double:
            appendNumber(out, node.double_);
            return;
        case JsonNode::Type::String:
            appendStringLiteral(out, node.string_, options.escapeSlashes);
            return;
        case JsonNode::Type::Array: {
            out += '[';
            bool first = true;
            for (const JsonNode& element : node.elements_) {
                if (!first)
                    out += ',';
                first = false;
                newline(out, options, depth + 1);
                writeNode(out, element, options, depth + 1);
            }
            if (!node.elements_.empty())
                newline(out, options, depth);
            out += ']';
            return;
        }
        case JsonNode::Type::Object: {
            std::vector<const JsonNode::Member*> members;
            members.reserve(node.members_.size());
            for (const auto& m : node.members_)
                members.push_back(&m);
            if (options.sortKeys)
                std::stable_sort(members.begin(), members.end(),
                                 [](const auto* a, const auto* b) { return a->first < b->first; });
            out += '{';
            bool first = true;
            for (const auto* m : members) {
                if (!first)
                    out += ',';
                first = false;
                newline(out, options, depth + 1);
                appendStringLiteral(out, m->first, options.escapeSlashes);
                out += options.pretty ? " : " : ":";
                writeNode(out, m->second, options, depth + 1);
            }
            if (!members.empty())
                newline(out, options, depth);
            out += '}';
            return;
        }
        }
    }
};

namespace {
void writeNode(QByteArray& out, const JsonNode& node, const JsonWriter::Options& options, int depth)
{
    JsonWriterAccess::write(out, node, options, depth);
}
} // namespace

QByteArray JsonWriter::write(const JsonNode& node, const Options& options)
{
    QByteArray out;
    writeNode(out, node, options, 0);
    return out;
}
