// The agent server's one dynamic JSON value: every JSON-RPC message, tool
// argument, result and schema passes through it. Numbers keep the difference
// between integers and floating-point values, which the tools rely on.
#pragma once

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <map>
#include <optional>
#include <variant>
#include <vector>

class JSONValue {
public:
    using Array = std::vector<JSONValue>;
    using Object = std::map<QString, JSONValue>;

    // The cases in their fixed order; `type()` gives one of these.
    enum class Type { Bool, Int, Double, String, Array, Object, Null };

    JSONValue() : v_(nullptr) {}
    JSONValue(std::nullptr_t) : v_(nullptr) {}
    JSONValue(bool b) : v_(b) {}
    JSONValue(int i) : v_(qint64(i)) {}
    JSONValue(qint64 i) : v_(i) {}
    JSONValue(double d) : v_(d) {}
    JSONValue(const QString& s) : v_(s) {}
    JSONValue(const char* s) : v_(QString::fromUtf8(s)) {}
    JSONValue(Array a) : v_(std::move(a)) {}
    JSONValue(Object o) : v_(std::move(o)) {}

    // Builds an object from key/value pairs (a later duplicate key replaces an earlier one).
    static JSONValue object(std::initializer_list<std::pair<QString, JSONValue>> members);
    static JSONValue array(std::initializer_list<JSONValue> elements);

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isBool() const { return type() == Type::Bool; }
    bool isInt() const { return type() == Type::Int; }
    bool isDouble() const { return type() == Type::Double; }
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isObject() const { return type() == Type::Object; }
    bool isNull() const { return type() == Type::Null; }

    // Payload accessors; each must only be called on a value of its case.
    bool toBool() const { return std::get<bool>(v_); }
    qint64 toInt() const { return std::get<qint64>(v_); }
    double toDouble() const { return std::get<double>(v_); }
    const QString& toString() const { return std::get<QString>(v_); }
    const Array& toArray() const { return std::get<Array>(v_); }
    const Object& toObject() const { return std::get<Object>(v_); }
    Object& objectRef() { return std::get<Object>(v_); }

    // The member under exactly `key` when this is an object that has one;
    // nullptr otherwise. A member holding JSON null is present.
    const JSONValue* member(const QString& key) const;

    // Same case and equal payloads; strings by canonical equivalence, doubles
    // by IEEE comparison (NaN equals nothing), objects whatever the order.
    friend bool operator==(const JSONValue& a, const JSONValue& b);

    // Parses JSON text. Integral numbers that fit 64 bits become Int, every
    // other number Double. Nothing for invalid JSON or invalid UTF-8.
    static std::optional<JSONValue> decode(const QByteArray& json);

    // Compact UTF-8 JSON text with sorted keys and "/" written as "\/", for
    // another program: a UTF-16 surrogate without its partner is written as
    // U+FFFD, but in `asSent` (a value inside this one, such as the id of a
    // request that goes back to the peer that sent it), which is written as
    // it came. Nothing when the value holds a non-finite double.
    std::optional<QByteArray> encoded(const JSONValue* asSent = nullptr) const;

    // The encoded text, or "null" when the value can't be encoded.
    QString compactText() const;

private:
    std::variant<bool, qint64, double, QString, Array, Object, std::nullptr_t> v_;
};
