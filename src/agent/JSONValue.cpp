// JSON text in and out of JSONValue: Qt's parser reads, our own writer writes
// (sorted keys, escaped slashes, UTF-8), so the replies are the same on every
// run, and hold no surrogate without its partner, which strict readers refuse.
#include "agent/JSONValue.h"

#include "library/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLocale>

#include <cmath>

// Decoding lets QJsonDocument parse the text, then fromQt copies the resulting tree into JSONValue
// recursively. Encoding goes the other way: write walks the value depth first and appends to a
// single byte array, and one number that JSON can't express makes the whole encoding fail. The
// functions share no state beyond their arguments.
JSONValue JSONValue::object(std::initializer_list<std::pair<QString, JSONValue>> members)
{
    Object o;
    for (const auto& [key, value] : members)
        o[key] = value;
    return JSONValue(std::move(o));
}

JSONValue JSONValue::array(std::initializer_list<JSONValue> elements)
{
    return JSONValue(Array(elements));
}

const JSONValue* JSONValue::member(const QString& key) const
{
    // Must come first, since toObject() throws on a value of another case.
    if (!isObject())
        return nullptr;
    const auto& o = toObject();
    const auto it = o.find(key);
    // The pointer leads into this object's own map, so it is good only while that entry and this
    // value live.
    return it == o.end() ? nullptr : &it->second;
}

bool operator==(const JSONValue& a, const JSONValue& b)
{
    // Int 1 and Double 1.0 differ here. Past this check both sides hold the same case, so the
    // accessors below can't throw on b.
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case JSONValue::Type::Bool:
        return a.toBool() == b.toBool();
    case JSONValue::Type::Int:
        return a.toInt() == b.toInt();
    case JSONValue::Type::Double:
        return a.toDouble() == b.toDouble();
    case JSONValue::Type::String:
        // The plain comparison spares equal strings the normalization. An "é" stored as one code
        // point still equals an "e" followed by a combining accent.
        return a.toString() == b.toString() ||
               a.toString().normalized(QString::NormalizationForm_C) ==
                   b.toString().normalized(QString::NormalizationForm_C);
    case JSONValue::Type::Array:
        return a.toArray() == b.toArray();
    case JSONValue::Type::Object:
        // Member values come back through this operator, but keys are compared as plain QStrings,
        // without normalization.
        return a.toObject() == b.toObject();
    case JSONValue::Type::Null:
        return true;
    }
    return false;
}

namespace {

JSONValue fromQt(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return JSONValue();
    case QJsonValue::Bool:
        return JSONValue(v.toBool());
    case QJsonValue::Double: {
        const QVariant variant = v.toVariant();
        if (variant.typeId() == QMetaType::LongLong)
            return JSONValue(qint64(variant.toLongLong()));
        // An integral number written with a fraction or exponent still reads as
        // an integer when it fits 64 bits, as the protocol's clients expect.
        const double d = v.toDouble();
        // The upper bound is strict because 2^63 itself doesn't fit a qint64, and converting it
        // would be undefined; -2^63 does fit. So 1e3 becomes Int 1000, while 1.5 and 1e19 stay
        // Double.
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 &&
            d < 9223372036854775808.0)
            return JSONValue(qint64(d));
        return JSONValue(d);
    }
    case QJsonValue::String:
        return JSONValue(v.toString());
    case QJsonValue::Array: {
        JSONValue::Array a;
        const QJsonArray qa = v.toArray();
        a.reserve(size_t(qa.size()));
        for (const QJsonValue& e : qa)
            a.push_back(fromQt(e));
        return JSONValue(std::move(a));
    }
    case QJsonValue::Object: {
        JSONValue::Object o;
        const QJsonObject qo = v.toObject();
        for (auto it = qo.begin(); it != qo.end(); ++it)
            o.emplace(it.key(), fromQt(it.value()));
        return JSONValue(std::move(o));
    }
    }
    return JSONValue();
}

// On false, out keeps the text written so far, so the caller has to discard it.
bool write(QByteArray& out, const JSONValue& v, const JSONValue* asSent,
           JsonWriter::LoneSurrogates lone = JsonWriter::LoneSurrogates::replaced)
{
    // Compared by address, not by content: a copy of the value wouldn't match. As lone is passed
    // by value, the change reaches everything nested in asSent but none of its siblings.
    if (&v == asSent)
        lone = JsonWriter::LoneSurrogates::escaped;
    switch (v.type()) {
    case JSONValue::Type::Bool:
        out += v.toBool() ? "true" : "false";
        return true;
    case JSONValue::Type::Int:
        out += QByteArray::number(v.toInt());
        return true;
    case JSONValue::Type::Double:
        // JSON has no notation for NaN or infinity.
        if (!std::isfinite(v.toDouble()))
            return false;
        // The fewest digits that read back as the same double, so 0.1 stays "0.1". Double 2.0
        // becomes "2", which decode() returns as Int.
        out += QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        return true;
    case JSONValue::Type::String:
        out += JsonWriter::stringLiteral(v.toString(), /*escapeSlashes=*/true, lone);
        return true;
    case JSONValue::Type::Array: {
        out += '[';
        bool first = true;
        for (const JSONValue& e : v.toArray()) {
            if (!first)
                out += ',';
            first = false;
            if (!write(out, e, asSent, lone))
                return false;
        }
        out += ']';
        return true;
    }
    case JSONValue::Type::Object: {
        out += '{';
        bool first = true;
        // The map's own order is what sorts the keys.
        for (const auto& [key, value] : v.toObject()) {
            if (!first)
                out += ',';
            first = false;
            out += JsonWriter::stringLiteral(key, /*escapeSlashes=*/true, lone);
            out += ':';
            if (!write(out, value, asSent, lone))
                return false;
        }
        out += '}';
        return true;
    }
    case JSONValue::Type::Null:
        out += "null";
        return true;
    }
    return false;
}

} // namespace

std::optional<JSONValue> JSONValue::decode(const QByteArray& json)
{
    // Wrapped in an array so that a bare scalar at the top level parses too;
    // the wrapper then holds exactly one element for valid input.
    QByteArray wrapped;
    wrapped.reserve(json.size() + 2);
    wrapped += '[';
    wrapped += json;
    wrapped += ']';
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &error);
    // The size check refuses empty input, which wraps to "[]", and "1,2", which would parse as two
    // elements.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return fromQt(doc.array().at(0));
}

std::optional<QByteArray> JSONValue::encoded(const JSONValue* asSent) const
{
    QByteArray out;
    if (!write(out, *this, asSent))
        return std::nullopt;
    return out;
}

QString JSONValue::compactText() const
{
    const auto bytes = encoded();
    // A failed encoding and a real JSON null give the same text here; encoded() tells them apart.
    return bytes ? QString::fromUtf8(*bytes) : QStringLiteral("null");
}
