// Writing JSON text in the exact layouts the program's files use: the library
// file is compact with members in the order they were added, archives are
// pretty-printed with sorted keys. QJsonDocument can make neither, so values
// to be written are built as JsonNode trees and turned into text here.
#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <utility>
#include <vector>

// A JSON value whose objects keep their members in insertion order.
class JsonNode {
public:
    enum class Type { Null, Bool, Integer, Double, String, Array, Object };
    using Member = std::pair<QString, JsonNode>;

    JsonNode() = default;
    JsonNode(bool b);
    JsonNode(int n);
    JsonNode(qint64 n);
    JsonNode(double d);
    JsonNode(const QString& s);
    JsonNode(const char*) = delete; // use QStringLiteral, so no text goes through a guessed codec

    // `capacity`: how many elements or members are coming, so that they are
    // placed once rather than moved as the node grows.
    static JsonNode array(qsizetype capacity = 0);
    static JsonNode object(qsizetype capacity = 0);

    Type type() const { return type_; }

    // Array: adds an element. Object: adds a member after the existing ones.
    JsonNode& append(JsonNode element);
    JsonNode& insert(const QString& key, JsonNode value);

    bool operator==(const JsonNode&) const = default;

private:
    friend struct JsonWriterAccess;
    Type type_ = Type::Null;
    bool bool_ = false;
    qint64 integer_ = 0;
    double double_ = 0;
    QString string_;
    std::vector<JsonNode> elements_;
    std::vector<Member> members_;
};

class JsonWriter {
public:
    struct Options {
        bool pretty = false;       // one member or element per line, 2-space indent, " : "
        bool sortKeys = false;     // members by key (UTF-16 code units) at every level
        bool escapeSlashes = true; // "/" written as "\/"
    };

    // The library file: compact, members in order.
    static Options compact() { return {}; }
    // Archives: pretty, sorted keys.
    static Options archive() { return {true, true, true}; }

    static QByteArray write(const JsonNode& node, const Options& options);

    // How a UTF-16 surrogate without its partner is written. The program's
    // own files keep it as its \u escape, which reads back as exactly the
    // text that was written; what goes to other programs has U+FFFD in its
    // place, which every strict JSON reader takes.
    enum class LoneSurrogates { escaped, replaced };

    static QByteArray stringLiteral(const QString& s, bool escapeSlashes = true,
                                    LoneSurrogates lone = LoneSurrogates::escaped);

    // The same forms appended to `out`, for text written without a tree.
    // Numbers: integers plainly, other values in the shortest form that reads
    // back to the same double.
    static void appendNumber(QByteArray& out, double value);
    static void appendInteger(QByteArray& out, qint64 value);
    static void appendString(QByteArray& out, QStringView s, bool escapeSlashes = true);
    static void appendString(QByteArray& out, QLatin1StringView s, bool escapeSlashes = true);
};
