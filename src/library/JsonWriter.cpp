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

QByteArray JsonWriter::numberText(double value)
{
    if (!std::isfinite(value))
        return QByteArrayLiteral("null"); // JSON has no such numbers
    if (std::trunc(value) == value && std::fabs(value) < 1e17) {
        char buf[32];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
        return QByteArray(buf, end - buf);
    }
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return QByteArray(buf, end - buf);
}

QByteArray JsonWriter::stringLiteral(const QString& s, bool escapeSlashes)
{
    QByteArray out;
    out.reserve(s.size() + 2);
    out += '"';
    static const char hex[] = "0123456789abcdef";
    for (const char c : s.toUtf8()) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '/':
            out += escapeSlashes ? "\\/" : "/";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += hex[(c >> 4) & 0xF];
                out += hex[c & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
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
    out += QByteArray(depth * 2, ' ');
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
            out += QByteArray::number(node.integer_);
            return;
        case JsonNode::Type::Double:
            out += JsonWriter::numberText(node.double_);
            return;
        case JsonNode::Type::String:
            out += JsonWriter::stringLiteral(node.string_, options.escapeSlashes);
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
                out += JsonWriter::stringLiteral(m->first, options.escapeSlashes);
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
