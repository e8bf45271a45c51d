// The JSON text writer: escaping, number forms and the two layouts.
#include "library/JsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Builds JsonNode trees and turns them, or single values, into JSON text appended to a QByteArray.
// JsonWriter::write() walks a tree through writeNode() and JsonWriterAccess::write(), which call
// each other once per nesting level and pass the depth on for the indent. Strings from both the
// tree and the direct append functions end in one template that alternates between copying runs of
// plain characters and escaping or encoding the character that stopped the run. Numbers share
// appendChars() in the same way, so a value has the same form with or without a tree.
JsonNode::JsonNode(bool b) : type_(Type::Bool), bool_(b) {}
// Integers and doubles stay different types: JsonNode(1) and JsonNode(1.0) compare unequal, though
// both are written as 1.
JsonNode::JsonNode(int n) : type_(Type::Integer), integer_(n) {}
JsonNode::JsonNode(qint64 n) : type_(Type::Integer), integer_(n) {}
JsonNode::JsonNode(double d) : type_(Type::Double), double_(d) {}
JsonNode::JsonNode(const QString& s) : type_(Type::String), string_(s) {}

JsonNode JsonNode::array(qsizetype capacity)
{
    // Starts as a Null node, so the type has to be set here for write() to look at the elements.
    JsonNode n;
    n.type_ = Type::Array;
    n.elements_.reserve(capacity);
    return n;
}

JsonNode JsonNode::object(qsizetype capacity)
{
    JsonNode n;
    n.type_ = Type::Object;
    n.members_.reserve(capacity);
    return n;
}

JsonNode& JsonNode::append(JsonNode element)
{
    // Meant for array nodes: write() reads elements_ for that type alone. The element is taken by
    // value and moved in, so a temporary subtree isn't copied.
    elements_.push_back(std::move(element));
    return *this;
}

JsonNode& JsonNode::insert(const QString& key, JsonNode value)
{
    // No search for an existing key: inserting the same key twice keeps both members, and both are
    // written.
    members_.emplace_back(key, std::move(value));
    return *this;
}

namespace {

constexpr char hex[] = "0123456789abcdef";

// Appends through a stack buffer: one append per number, no temporary array.
template <class T> void appendChars(QByteArray& out, T value)
{
    // A long long takes at most 20 characters and the shortest form of a double at most 24, so the
    // buffer can't run out and `ec` needs no look.
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, end - buf);
}

void appendNumber(QByteArray& out, double value)
{
    // Has to come first: to_chars would write "nan" or "inf", which no JSON reader takes. Whole
    // values below 1e17 then go through long long, which holds them exactly, so 3.0 gives 3 and
    // 1e16 gives 10000000000000000 rather than 1e+16. Others, such as 0.1 or 1e17, take the
    // shortest form. Negative zero becomes 0.
    if (!std::isfinite(value))
        out += "null"; // JSON has no such numbers
    else if (std::trunc(value) == value && std::fabs(value) < 1e17)
        appendChars(out, static_cast<long long>(value));
    else
        appendChars(out, value);
}

// Copies the characters from `p` on that stand for themselves (printable
// ASCII other than " \ /), eight at a time where SSE2 is there: most of a
// library's text is such characters. Returns where the copying stopped.
const char16_t* copyPlainAscii(const char16_t* p, const char16_t* end, char*& d)
{
#ifdef __SSE2__
    const __m128i space = _mm_set1_epi16(0x20);
    // Once 0x20 is subtracted, the characters 0x20 to 0x7F have offsets 0 to 0x5F, so the two
    // signed comparisons with -1 and 0x60 test the whole range.
    const __m128i printableSpan = _mm_set1_epi16(0x80 - 0x20);
    const __m128i minusOne = _mm_set1_epi16(-1);
    const __m128i quote = _mm_set1_epi16('"');
    const __m128i backslash = _mm_set1_epi16('\\');
    const __m128i slash = _mm_set1_epi16('/');
    while (end - p >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Below 0x20 or from 0x80 on, the offset is negative or too large as
        // a signed 16-bit number.
        const __m128i offset = _mm_sub_epi16(units, space);
        const __m128i printable = _mm_and_si128(_mm_cmpgt_epi16(offset, minusOne),
                                                _mm_cmplt_epi16(offset, printableSpan));
        const __m128i special = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(units, quote), _mm_cmpeq_epi16(units, backslash)),
            _mm_cmpeq_epi16(units, slash));
        // The mask has one bit per byte, so all 16 are set only when all eight units are printable
        // and none is special. Otherwise nothing of the block is written, and the loop below
        // copies what comes before the stopping character.
        if (_mm_movemask_epi8(_mm_andnot_si128(special, printable)) != 0xFFFF)
            break;
        // Packs the eight units to bytes. Each is below 0x80 here, so the saturation changes none,
        // and only the low eight bytes of the result are stored.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(units, units));
        d += 8;
        p += 8;
    }
#endif
    // Takes the last units, fewer than eight, and the start of a block that was turned down. Its
    // conditions must match the vector test, or the result would depend on where a character falls
    // in a block.
    while (p < end && *p >= 0x20 && *p < 0x80 && *p != '"' && *p != '\\' && *p != '/')
        *d++ = char(*p++);
    return p;
}

// The same for Latin-1 text, sixteen at a time.
const uchar* copyPlainAscii(const uchar* p, const uchar* end, char*& d)
{
#ifdef __SSE2__
    // From 0x80 on a byte is negative, so one signed comparison keeps 0x20-0x7F.
    const __m128i belowSpace = _mm_set1_epi8(0x1F);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i slash = _mm_set1_epi8('/');
    // A full block must remain, as the load reads 16 bytes whatever they are. The store writes 16
    // too, which fits because the caller made room for six bytes per character.
    while (end - p >= 16) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i printable = _mm_cmpgt_epi8(units, belowSpace);
        const __m128i special = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(units, quote), _mm_cmpeq_epi8(units, backslash)),
            _mm_cmpeq_epi8(units, slash));
        if (_mm_movemask_epi8(_mm_andnot_si128(special, printable)) != 0xFFFF)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), units);
        d += 16;
        p += 16;
    }
#endif
    while (p < end && *p >= 0x20 && *p < 0x80 && *p != '"' && *p != '\\' && *p != '/')
        *d++ = char(*p++);
    return p;
}

// Writes one character of U+0080 and above as UTF-8, or, for a surrogate
// without its partner, which UTF-8 can't hold, as `lone` says. Returns the
// first unit after what was written.
const char16_t* appendNonAscii(const char16_t* p, const char16_t* end, char*& d,
                               JsonWriter::LoneSurrogates lone)
{
    // The caller passes only units from 0x80 on. Those below 0x800 take two bytes: U+00E9 becomes
    // C3 A9.
    const char16_t c = *p++;
    if (c < 0x800) {
        *d++ = char(0xC0 | (c >> 6));
        *d++ = char(0x80 | (c & 0x3F));
        return p;
    }
    const bool high = c >= 0xD800 && c < 0xDC00;
    // `p` is already past the first unit, so the check against `end` keeps a high surrogate at the
    // very end of the text from reading beyond it.
    if (high && p < end && *p >= 0xDC00 && *p < 0xE000) {
        // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written
        // as F0 9F 98 80.
        const char32_t u = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (*p++ - 0xDC00);
        *d++ = char(0xF0 | (u >> 18));
        *d++ = char(0x80 | ((u >> 12) & 0x3F));
        *d++ = char(0x80 | ((u >> 6) & 0x3F));
        *d++ = char(0x80 | (u & 0x3F));
        return p;
    }
    // Reached by a high surrogate with no low one after it and by a low one that comes first. The
    // three bytes are U+FFFD in UTF-8.
    if (c >= 0xD800 && c < 0xE000 && lone == JsonWriter::LoneSurrogates::replaced) {
        *d++ = char(0xEF);
        *d++ = char(0xBF);
        *d++ = char(0xBD);
        return p;
    }
    if (c >= 0xD800 && c < 0xE000) {
        *d++ = '\\';
        *d++ = 'u';
        for (int shift = 12; shift >= 0; shift -= 4)
            *d++ = hex[(c >> shift) & 0xF];
        return p;
    }
    *d++ = char(0xE0 | (c >> 12));
    *d++ = char(0x80 | ((c >> 6) & 0x3F));
    *d++ = char(0x80 | (c & 0x3F));
    return p;
}

// A Latin-1 character from U+0080 on, always two bytes of UTF-8.
const uchar* appendNonAscii(const uchar* p, const uchar*, char*& d, JsonWriter::LoneSurrogates)
{
    const uchar c = *p++;
    *d++ = char(0xC0 | (c >> 6));
    *d++ = char(0x80 | (c & 0x3F));
    return p;
}

// The string's UTF-8 form with the JSON escapes, written straight into `out`:
// room for the longest possible form is made first and the rest given back,
// so the loop over the characters does no checks of its own.
template <class Unit>
void appendStringLiteral(QByteArray& out, const Unit* p, const Unit* const end, bool escapeSlashes,
                         JsonWriter::LoneSurrogates lone = JsonWriter::LoneSurrogates::escaped)
{
    constexpr qsizetype longestEscape = 6; // \u001f
    const qsizetype start = out.size();
    // Ten units get 62 bytes, two of them for the quotes. Growing may move the buffer, so `d` is
    // taken only afterwards, and the text must not be a view into `out` itself.
    out.resize(start + 2 + (end - p) * longestEscape);
    char* d = out.data() + start;
    *d++ = '"';
    while (p < end) {
        // Stops at a character that needs a decision or at the end. The code below consumes at
        // least one unit each time, so the loop always moves on.
        p = copyPlainAscii(p, end, d);
        if (p == end)
            break;
        const char16_t c = *p;
        if (c >= 0x80) {
            p = appendNonAscii(p, end, d, lone);
            continue;
        }
        ++p;
        char escaped = 0;
        switch (c) {
        case '"':
        case '\\':
            escaped = char(c);
            break;
        case '/':
            if (!escapeSlashes) {
                *d++ = '/';
                // Continues the while loop, not the switch, and so skips the backslash written
                // below.
                continue;
            }
            escaped = '/';
            break;
        case '\b':
            escaped = 'b';
            break;
        case '\f':
            escaped = 'f';
            break;
        case '\n':
            escaped = 'n';
            break;
        case '\r':
            escaped = 'r';
            break;
        case '\t':
            escaped = 't';
            break;
        default:
            break;
        }
        *d++ = '\\';
        if (escaped) {
            *d++ = escaped;
        } else {
            *d++ = 'u';
            *d++ = '0';
            *d++ = '0';
            *d++ = hex[(c >> 4) & 0xF];
            *d++ = hex[c & 0xF];
        }
    }
    *d++ = '"';
    // Cuts off the unused room. `out` hasn't been resized since `d` was taken, so both pointers
    // are in the same buffer.
    out.resize(d - out.constData());
}

void appendStringLiteral(QByteArray& out, QStringView s, bool escapeSlashes,
                         JsonWriter::LoneSurrogates lone = JsonWriter::LoneSurrogates::escaped)
{
    appendStringLiteral(out, s.utf16(), s.utf16() + s.size(), escapeSlashes, lone);
}

} // namespace

// The `::` picks the file's own function; the plain name would find this member and call it
// without end.
void JsonWriter::appendNumber(QByteArray& out, double value)
{
    ::appendNumber(out, value);
}

void JsonWriter::appendInteger(QByteArray& out, qint64 value)
{
    appendChars(out, static_cast<long long>(value));
}

void JsonWriter::appendString(QByteArray& out, QStringView s, bool escapeSlashes)
{
    appendStringLiteral(out, s, escapeSlashes);
}

void JsonWriter::appendString(QByteArray& out, QLatin1StringView s, bool escapeSlashes)
{
    // As uchar, bytes from 0x80 on compare as large rather than negative, and the Latin-1
    // overloads are chosen.
    const auto* p = reinterpret_cast<const uchar*>(s.data());
    appendStringLiteral(out, p, p + s.size(), escapeSlashes);
}

QByteArray JsonWriter::stringLiteral(const QString& s, bool escapeSlashes, LoneSurrogates lone)
{
    QByteArray out;
    appendStringLiteral(out, s, escapeSlashes, lone);
    return out;
}

namespace {

// Declared ahead because JsonWriterAccess::write() calls it for children, while its definition
// needs that struct.
void writeNode(QByteArray& out, const JsonNode& node, const JsonWriter::Options& options,
               int depth);

void newline(QByteArray& out, const JsonWriter::Options& options, int depth)
{
    // The compact layout gets nothing here, so callers needn't ask which layout is in use.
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
            // Puts the closing bracket on its own line at the parent's indent; an empty array
            // stays [] in both layouts.
            if (!node.elements_.empty())
                newline(out, options, depth);
            out += ']';
            return;
        }
        case JsonNode::Type::Object: {
            // Pointers are sorted instead of the members, so the node stays as it is and no
            // subtree is copied.
            std::vector<const JsonNode::Member*> members;
            members.reserve(node.members_.size());
            for (const auto& m : node.members_)
                members.push_back(&m);
            // Stable, so members with equal keys keep their insertion order and the text is the
            // same on each run.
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
