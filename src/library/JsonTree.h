// A read-only JSON tree for decoding the library. Parsing the library file
// with QJsonDocument took most of the time of loading it, so well-formed
// documents are read here by a small parser; anything it is not certain to
// read exactly as QJsonDocument does (malformed text, duplicate keys, lone
// surrogates, noncharacters, deep nesting, a top level that is not an object)
// goes to QJsonDocument, so the result and every message stay Qt's.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>

#include <deque>
#include <vector>

class JsonTree {
    struct Node;

public:
    // One value in the tree, or no value (a missing member).
    class Value {
    public:
        Value() = default;

        bool isUndefined() const { return !node_; }
        bool isNull() const;
        bool isBool() const;
        bool isNumber() const;
        bool isString() const;
        bool isArray() const;
        bool isObject() const;

        bool toBool() const;
        double toNumber() const;
        QString toString() const;

        // Arrays and objects: elements, or members in the document's order.
        qsizetype size() const;
        Value at(qsizetype index) const;
        // Objects: the name of the member at `index`.
        QString keyAt(qsizetype index) const;
        // Objects: the member named `key` (ASCII), or no value.
        Value member(QStringView key) const;

    private:
        friend class JsonTree;
        Value(const Node* node, const Node* nodes) : node_(node), nodes_(nodes) {}
        const Node* node_ = nullptr;
        const Node* nodes_ = nullptr;
    };

    JsonTree() = default;
    JsonTree(JsonTree&&) = default;
    JsonTree& operator=(JsonTree&&) = default;
    JsonTree(const JsonTree&) = delete;
    JsonTree& operator=(const JsonTree&) = delete;

    // The document in `bytes`; when it is not valid JSON the root is no value
    // and parseError() says why, as QJsonDocument::fromJson reports it.
    static JsonTree parse(const QByteArray& bytes);
    static JsonTree fromJsonValue(const QJsonValue& value);

    Value root() const;
    const QJsonParseError& parseError() const { return parseError_; }

private:
    enum class Kind : quint8 { Null, Bool, Number, String, Array, Object };
    struct Node {
        Kind kind = Kind::Null;
        bool boolean = false;
        double number = 0;
        QString string;
        QByteArrayView key;  // UTF-8, for object members
        qsizetype first = 0; // children, for arrays and objects
        qsizetype count = 0;
    };
    class Parser;

    void fillConverted(qsizetype index, const QJsonValue& value);

    QByteArray source_;               // what parsed keys point into
    std::deque<QByteArray> keyStore_; // keys that are not in source_
    std::vector<Node> nodes_;
    qsizetype root_ = -1;
    QJsonParseError parseError_{0, QJsonParseError::NoError};
};
