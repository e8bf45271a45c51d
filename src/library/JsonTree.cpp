// The library's JSON tree: a strict parser for the common case, QJsonDocument
// for everything else.
#include "library/JsonTree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>

namespace {

// Deeper documents go to QJsonDocument, which has its own limit.
constexpr int maxDepth = 512;

// Besides U+FDD0 to U+FDEF, these are the last two code points of each plane. The mask drops the
// plane and the lowest bit, so U+FFFE and U+1FFFF both give 0xFFFE.
bool isNonCharacter(char32_t c)
{
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Recursive descent over RFC 8259 JSON. Every function returns false both for
// malformed text and for text it leaves to QJsonDocument; the caller then
// hands the whole document over, so no partial result is ever used.
class JsonTree::Parser {
public:
    Parser(const QByteArray& bytes, std::vector<Node>& nodes)
        : p_(bytes.constData()), end_(bytes.constData() + bytes.size()), nodes_(nodes)
    {
    }

    // The root's index in the nodes, or -1.
    qsizetype parseDocument()
    {
        skipWhitespace();
        // Only an object is accepted as the root here; a document that starts with an array goes
        // to QJsonDocument.
        if (p_ == end_ || *p_ != '{')
            return -1;
        Node root;
        if (!parseObject(root))
            return -1;
        skipWhitespace();
        // Anything but whitespace after the closing brace makes the whole document fail.
        if (p_ != end_)
            return -1;
        // The root goes in last, after its descendants, so its index is the last one.
        nodes_.push_back(std::move(root));
        return qsizetype(nodes_.size()) - 1;
    }

private:
    void skipWhitespace()
    {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }

    bool literal(const char* text, qsizetype length)
    {
        // The remaining length is checked first so that the comparison can't read past the end.
        // What follows the word is not checked: in "truex" the container fails on the x, where it
        // expects a comma or its closing bracket.
        if (end_ - p_ < length || std::memcmp(p_, text, length) != 0)
            return false;
        p_ += length;
        return true;
    }

    bool parseValue(Node& node)
    {
        skipWhitespace();
        if (p_ == end_)
            return false;
        switch (*p_) {
        case '{':
            return parseObject(node);
        case '[':
            return parseArray(node);
        case '"':
            node.kind = Kind::String;
            return parseString(node.string);
        case 't':
            node.kind = Kind::Bool;
            node.boolean = true;
            return literal("true", 4);
        case 'f':
            node.kind = Kind::Bool;
            return literal("false", 5);
        case 'n':
            node.kind = Kind::Null;
            return literal("null", 4);
        // Any other character is tried as a number, and parseNumber turns down what can't start
        // one. That is also how the trailing comma in "[1,]" fails.
        default:
            node.kind = Kind::Number;
            return parseNumber(node.number);
        }
    }

    bool digits()
    {
        const char* start = p_;
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9')
            ++p_;
        return p_ != start;
    }

    bool parseNumber(double& number)
    {
        const char* start = p_;
        if (p_ < end_ && *p_ == '-')
            ++p_;
        // A leading zero ends the integer part. In "01" the number is 0 and the 1 is left over,
        // which the container then rejects.
        if (p_ < end_ && *p_ == '0')
            ++p_;
        else if (p_ == end_ || *p_ < '1' || *p_ > '9' || !digits())
            return false;
        bool integral = true;
        if (p_ < end_ && *p_ == '.') {
            integral = false;
            ++p_;
            if (!digits())
                return false;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            integral = false;
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-'))
                ++p_;
            if (!digits())
                return false;
        }
        // Short integers are read as integers and then converted, which rounds
        // as reading the text as a double does and turns "-0" into 0.
        if (integral && p_ - start <= 18) {
            // At most 18 characters, sign included, can't overflow a 64-bit integer, whose limit
            // has 19 digits.
            long long integer = 0;
            const auto result = std::from_chars(start, p_, integer);
            number = double(integer);
            return result.ec == std::errc() && result.ptr == p_;
        }
        // A number out of the range of a double sets an error here, so it too is left to
        // QJsonDocument.
        const auto result = std::from_chars(start, p_, number);
        return result.ec == std::errc() && result.ptr == p_;
    }

    // Four hex digits after "\u".
    bool unicodeEscape(char16_t& unit)
    {
        if (end_ - p_ < 4)
            return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = hexDigit(p_[i]);
            if (d < 0)
                return false;
            // Each digit shifts the earlier ones up by four bits: "00e9" gives 0, 0, 0xE and then
            // 0xE9.
            unit = char16_t(unit << 4 | d);
        }
        p_ += 4;
        return true;
    }

    // After the backslash; writes the character to `out`.
    bool parseEscape(char16_t*& out)
    {
        if (p_ == end_)
            return false;
        const char c = *p_++;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            *out++ = char16_t(c);
            return true;
        case 'b':
            *out++ = u'\b';
            return true;
        case 'f':
            *out++ = u'\f';
            return true;
        case 'n':
            *out++ = u'\n';
            return true;
        case 'r':
            *out++ = u'\r';
            return true;
        case 't':
            *out++ = u'\t';
            return true;
        case 'u':
            break;
        default:
            return false;
        }
        char16_t unit = 0;
        // An escaped NUL and a low surrogate with no high one before it are left to QJsonDocument.
        if (!unicodeEscape(unit) || unit == 0 || QChar::isLowSurrogate(unit))
            return false;
        if (!QChar::isHighSurrogate(unit)) {
            if (isNonCharacter(unit))
                return false;
            *out++ = unit;
            return true;
        }
        char16_t low = 0;
        // A high surrogate must be followed at once by an escaped low one. Both are checked before
        // either is written, so half a pair never reaches the text.
        if (!literal("\\u", 2) || !unicodeEscape(low) || !QChar::isLowSurrogate(low) ||
            isNonCharacter(QChar::surrogateToUcs4(unit, low)))
            return false;
        *out++ = unit;
        *out++ = low;
        return true;
    }

    // One UTF-8 sequence of a scalar value that is not a noncharacter: the
    // text on which this parser and QJsonDocument are sure to agree.
    bool parseUtf8Character(char16_t*& out)
    {
        const auto* s = reinterpret_cast<const uchar*>(p_);
        const uchar c = *s;
        int length = 0;
        char32_t code = 0;
        // The lead byte gives the length and the top bits. 0xC0 and 0xC1 are left out because they
        // could only start overlong forms. For C3 A9 the code starts as 3 and becomes 3 << 6 |
        // 0x29, which is 0xE9.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        if (end_ - p_ < length)
            return false;
        for (int i = 1; i < length; ++i) {
            if ((s[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (s[i] & 0x3F);
        }
        // Overlong forms are refused, such as E0 80 AF, which would decode to 0x2F, as are
        // surrogates and values above U+10FFFF.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF) || isNonCharacter(code))
            return false;
        p_ += length;
        if (QChar::requiresSurrogates(code)) {
            *out++ = QChar::highSurrogate(code);
            *out++ = QChar::lowSurrogate(code);
        } else {
            *out++ = char16_t(code);
        }
        return true;
    }

    // After the opening quote. The text is decoded straight into a string as
    // long as its bytes, which its UTF-16 form never exceeds.
    bool parseString(QString& out)
    {
        ++p_;
        const char* close = p_;
        // Finds the closing quote before decoding, so the buffer can be sized. A backslash skips
        // the character after it, so an escaped quote doesn't end the string; a backslash as the
        // last byte carries the scan past the end, which the next test catches.
        while (close < end_ && *close != '"')
            close += *close == '\\' ? 2 : 1;
        if (close >= end_)
            return false;
        QString text(close - p_, Qt::Uninitialized);
        char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
        char16_t* d = begin;
        while (p_ < close) {
            const auto c = uchar(*p_);
            if (c >= 0x20 && c < 0x80 && c != '\\') {
                *d++ = c;
                ++p_;
            } else if (c == '\\') {
                ++p_;
                if (!parseEscape(d))
                    return false;
            } else if (c < 0x20 || !parseUtf8Character(d)) {
                // Raw control characters, line breaks included, are not allowed inside a string
                // and must be escaped.
                return false;
            }
        }
        if (p_ != close)
            return false;
        ++p_;
        // Escapes and multibyte characters leave the buffer partly unused: a\"b takes four bytes
        // in the source but only three units here.
        text.truncate(d - begin);
        out = std::move(text);
        return true;
    }

    // Keys the readers look for are plain; others are left to QJsonDocument.
    bool parseKey(QByteArrayView& key)
    {
        ++p_;
        const char* start = p_;
        while (p_ < end_ && *p_ != '"' && *p_ != '\\' && uchar(*p_) >= 0x20 && uchar(*p_) < 0x80)
            ++p_;
        if (p_ == end_ || *p_ != '"')
            return false;
        // The key is a view into the source bytes, not a copy, so those bytes must live as long as
        // the nodes do.
        key = QByteArrayView(start, p_ - start);
        ++p_;
        return true;
    }

    // Moves the children gathered since `mark` into the nodes, together.
    void adopt(Node& node, Kind kind, std::size_t mark)
    {
        // A node refers to its children by first index and count, so they must lie side by side.
        // Nested containers adopt theirs earlier: for {"a":[1,2],"b":3} the numbers 1 and 2 take
        // slots 0 and 1, a and b take 2 and 3, and the root takes 4.
        node.kind = kind;
        node.first = qsizetype(nodes_.size());
        node.count = qsizetype(pending_.size() - mark);
        std::move(pending_.begin() + mark, pending_.end(), std::back_inserter(nodes_));
        pending_.resize(mark);
    }

    // Only this object's keys lie beyond the mark, since nested containers have already moved
    // theirs out. Comparing bytes is enough because parseKey refuses escapes, so one key can't
    // appear in two spellings.
    bool hasDuplicateKeys(std::size_t mark) const
    {
        std::vector<QByteArrayView> keys;
        keys.reserve(pending_.size() - mark);
        for (std::size_t i = mark; i < pending_.size(); ++i)
            keys.push_back(pending_[i].key);
        std::sort(keys.begin(), keys.end());
        return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
    }

    bool parseObject(Node& node)
    {
        // The depth is not lowered on failure, which is harmless because a failure ends the parse.
        // The 513th nested container is the first to be refused.
        if (++depth_ > maxDepth)
            return false;
        ++p_;
        // The children of outer containers may already be waiting below this mark, and they must
        // stay there.
        const std::size_t mark = pending_.size();
        skipWhitespace();
        if (p_ < end_ && *p_ == '}') {
            ++p_;
        } else {
            for (;;) {
                skipWhitespace();
                Node child;
                if (p_ == end_ || *p_ != '"' || !parseKey(child.key))
                    return false;
                skipWhitespace();
                if (p_ == end_ || *p_++ != ':' || !parseValue(child))
                    return false;
                pending_.push_back(std::move(child));
                skipWhitespace();
                if (p_ == end_)
                    return false;
                const char next = *p_++;
                if (next == '}')
                    break;
                if (next != ',')
                    return false;
            }
        }
        if (hasDuplicateKeys(mark))
            return false;
        adopt(node, Kind::Object, mark);
        --depth_;
        return true;
    }

    bool parseArray(Node& node)
    {
        if (++depth_ > maxDepth)
            return false;
        ++p_;
        const std::size_t mark = pending_.size();
        skipWhitespace();
        if (p_ < end_ && *p_ == ']') {
            ++p_;
        } else {
            for (;;) {
                Node child;
                if (!parseValue(child))
                    return false;
                pending_.push_back(std::move(child));
                skipWhitespace();
                if (p_ == end_)
                    return false;
                const char next = *p_++;
                if (next == ']')
                    break;
                if (next != ',')
                    return false;
            }
        }
        // Elements have no keys, so unlike an object an array needs no duplicate check.
        adopt(node, Kind::Array, mark);
        --depth_;
        return true;
    }

    const char* p_;
    const char* const end_;
    std::vector<Node>& nodes_;
    // Children of the containers being read, innermost last.
    std::vector<Node> pending_;
    int depth_ = 0;
};

JsonTree JsonTree::parse(const QByteArray& bytes)
{
    JsonTree tree;
    // The tree holds on to the bytes and the parser reads that same copy, because the keys point
    // into it.
    tree.source_ = bytes;
    tree.root_ = Parser(tree.source_, tree.nodes_).parseDocument();
    if (tree.root_ >= 0)
        return tree;
    // A failed first attempt may leave nodes behind in this tree. With a negative root they can't
    // be reached, and a successful conversion returns a separate tree.
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &tree.parseError_);
    if (tree.parseError_.error != QJsonParseError::NoError)
        return tree;
    JsonTree converted = fromJsonValue(document.isObject() ? QJsonValue(document.object())
                                                           : QJsonValue(document.array()));
    // The conversion starts a tree of its own, so the parse status has to be carried over.
    converted.parseError_ = tree.parseError_;
    return converted;
}

JsonTree JsonTree::fromJsonValue(const QJsonValue& value)
{
    JsonTree tree;
    // An undefined value gets no node at all, unlike null, which gets one. Inside a container,
    // fillConverted stores undefined as null.
    if (value.isUndefined())
        return tree;
    tree.nodes_.resize(1);
    tree.root_ = 0;
    tree.fillConverted(0, value);
    return tree;
}

// Children get their slots, all together, before any of them is filled.
void JsonTree::fillConverted(qsizetype index, const QJsonValue& value)
{
    // This reference dangles once nodes_ grows, so a container's first index and count are written
    // before the resize, and the loops below use the local index instead.
    Node& node = nodes_[index];
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        node.kind = Kind::Null;
        return;
    case QJsonValue::Bool:
        node.kind = Kind::Bool;
        node.boolean = value.toBool();
        return;
    case QJsonValue::Double:
        node.kind = Kind::Number;
        node.number = value.toDouble();
        return;
    case QJsonValue::String:
        node.kind = Kind::String;
        node.string = value.toString();
        return;
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        const qsizetype first = qsizetype(nodes_.size());
        node.kind = Kind::Array;
        node.first = first;
        node.count = array.size();
        nodes_.resize(first + array.size());
        for (qsizetype i = 0; i < array.size(); ++i)
            fillConverted(first + i, array.at(i));
        return;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        const qsizetype first = qsizetype(nodes_.size());
        node.kind = Kind::Object;
        node.first = first;
        node.count = object.size();
        nodes_.resize(first + object.size());
        qsizetype i = first;
        // QJsonObject iterates in key order, so positions in a converted object can differ from
        // the order in the text.
        for (auto it = object.begin(); it != object.end(); ++it, ++i) {
            // The node's key is only a view, so keyStore_ has to own the UTF-8 bytes.
            keyStore_.push_back(it.key().toUtf8());
            nodes_[i].key = keyStore_.back();
            fillConverted(i, it.value());
        }
        return;
    }
    }
}

JsonTree::Value JsonTree::root() const
{
    if (root_ < 0)
        return {};
    // A Value holds pointers into nodes_, so it must not be used after the tree is gone or its
    // nodes change.
    return Value(&nodes_[root_], nodes_.data());
}

// True only for a JSON null. A missing value has no node and gives false here, so the two can be
// told apart.
bool JsonTree::Value::isNull() const
{
    return node_ && node_->kind == Kind::Null;
}

bool JsonTree::Value::isBool() const
{
    return node_ && node_->kind == Kind::Bool;
}

bool JsonTree::Value::isNumber() const
{
    return node_ && node_->kind == Kind::Number;
}

bool JsonTree::Value::isString() const
{
    return node_ && node_->kind == Kind::String;
}

bool JsonTree::Value::isArray() const
{
    return node_ && node_->kind == Kind::Array;
}

bool JsonTree::Value::isObject() const
{
    return node_ && node_->kind == Kind::Object;
}

// A missing value or another kind reads as false, just as toNumber gives 0 and toString an empty
// string; callers that must tell these apart test the kind first.
bool JsonTree::Value::toBool() const
{
    return isBool() && node_->boolean;
}

double JsonTree::Value::toNumber() const
{
    return isNumber() ? node_->number : 0;
}

QString JsonTree::Value::toString() const
{
    return isString() ? node_->string : QString();
}

qsizetype JsonTree::Value::size() const
{
    return isArray() || isObject() ? node_->count : 0;
}

// Works for objects too, giving the member's value at that position; keyAt gives the matching key.
// Scalars and missing values have size 0, so any index gives an empty Value.
JsonTree::Value JsonTree::Value::at(qsizetype index) const
{
    if (index < 0 || index >= size())
        return {};
    return Value(nodes_ + node_->first + index, nodes_);
}

QString JsonTree::Value::keyAt(qsizetype index) const
{
    if (!isObject() || index < 0 || index >= size())
        return {};
    return QString::fromUtf8(nodes_[node_->first + index].key);
}

// A linear scan that compares sizes first. Keys are stored as UTF-8 and matched byte against
// UTF-16 unit, so the key asked for should be plain ASCII.
JsonTree::Value JsonTree::Value::member(QStringView key) const
{
    if (!isObject())
        return {};
    const Node* const end = nodes_ + node_->first + node_->count;
    for (const Node* child = nodes_ + node_->first; child != end; ++child) {
        if (child->key.size() != key.size())
            continue;
        if (std::equal(key.begin(), key.end(), child->key.begin(),
                       [](QChar a, char b) { return a.unicode() == uchar(b); }))
            return Value(child, nodes_);
    }
    return {};
}
