/*
 * Parses the same bytes with JsonTree and with QJsonDocument and requires the same outcome. For
 * valid text the tree is converted recursively to a QJsonValue and compared with Qt's result,
 * whose numbers are first reduced to doubles; for invalid text the error code and offset must
 * agree. A second test reads members and elements directly, above all those that do not exist.
 */
#include "library/JsonTree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// A value that passes none of the checks, null among them, becomes a JSON null. Undefined is
// tested first so that a missing value stays distinct from null.
QJsonValue toJsonValue(const JsonTree::Value& v)
{
    if (v.isUndefined())
        return QJsonValue(QJsonValue::Undefined);
    if (v.isBool())
        return v.toBool();
    if (v.isNumber())
        return v.toNumber();
    if (v.isString())
        return v.toString();
    if (v.isArray()) {
        QJsonArray array;
        for (qsizetype i = 0; i < v.size(); ++i)
            array.append(toJsonValue(v.at(i)));
        return array;
    }
    if (v.isObject()) {
        QJsonObject object;
        // Inserting a key again replaces its value, so a key repeated in the tree would show here
        // only with its last value.
        for (qsizetype i = 0; i < v.size(); ++i)
            object.insert(v.keyAt(i), toJsonValue(v.at(i)));
        return object;
    }
    return QJsonValue();
}

// Numbers as doubles, the only form the library reads them in: QJsonValue
// keeps large integers exactly and then compares them unequal to the double.
QJsonValue withDoubles(const QJsonValue& v)
{
    // Also true for numbers held as integers. For example, 9007199254740993 is 2^53 + 1, which no
    // double can hold, and becomes 9007199254740992.
    if (v.isDouble())
        return v.toDouble();
    if (v.isArray()) {
        QJsonArray array;
        for (const QJsonValue& element : v.toArray())
            array.append(withDoubles(element));
        return array;
    }
    if (v.isObject()) {
        QJsonObject object;
        const QJsonObject source = v.toObject();
        for (auto it = source.begin(); it != source.end(); ++it)
            object.insert(it.key(), withDoubles(it.value()));
        return object;
    }
    return v;
}

// What QJsonDocument makes of the same bytes: the tree must match it in value
// and, for text that is no JSON, in the error reported.
void expectSameAsQt(const QByteArray& bytes)
{
    QJsonParseError qtError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &qtError);
    const JsonTree tree = JsonTree::parse(bytes);
    EXPECT_EQ(tree.parseError().error, qtError.error) << bytes.toStdString();
    // Text that Qt rejects must leave the tree with an undefined root, not a partly read one.
    // There is no document to compare then, hence the early return.
    if (qtError.error != QJsonParseError::NoError) {
        EXPECT_EQ(tree.parseError().offset, qtError.offset) << bytes.toStdString();
        EXPECT_TRUE(tree.root().isUndefined()) << bytes.toStdString();
        return;
    }
    const QJsonValue expected =
        document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    EXPECT_EQ(toJsonValue(tree.root()), withDoubles(expected)) << bytes.toStdString();
}

} // namespace

TEST(JsonTreeTest, ReadsDocumentsAsQJsonDocumentDoes)
{
    const char* const documents[] = {
        // Read by the tree's own parser.
        R"({})",
        " \t\r\n{ \"a\" : [ 1 , -0 , 0.5 , -63114076800 , 757382400.123 , 1e2 , 1.5E-7 ] } \n",
        R"({"n":12345678901234567890,"m":9007199254740993,"t":true,"f":false,"z":null})",
        R"({"s":"a\"b\\c\/d\b\f\n\r\t","u":"\u00e9\u4e2d\ud83d\ude00","e":"","nested":[[{}],[]]})",
        "{\"utf8\":\"\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80\",\"key \xc3\xa9\":1}",
        // Left to QJsonDocument.
        R"({"a":1,"a":2})",
        R"({"lone":"\ud800x","low":"\udc00","nul":"a\u0000b","non":"\uffff"})",
        "{\"bad\":\"\xc3\x28\",\"over\":\"\xc0\xaf\",\"sur\":\"\xed\xa0\x80\"}",
        "{\"ctl\":\"a\tb\"}",
        "\xef\xbb\xbf{}",
        R"([1,{"k":"v"}])",
        R"({"esc\u0041":1})",
        // Not JSON.
        "",
        "{",
        R"({"a":01})",
        R"({"a":1,})",
        R"({"a":[1 2]})",
        R"({"a":"x)",
        R"({"a":tru})",
        R"({} x)",
        R"({"a":1e})",
        R"({"a":-})",
        R"({"a":.5})",
        R"({"a":"\x"})",
        R"({"a":"\u12"})",
    };
    // The byte array ends at the first zero byte of the literal, which is why the NUL case above
    // is spelled as a JSON escape.
    for (const char* document : documents)
        expectSameAsQt(QByteArray(document));

    // Objects nested 600 deep around the number 1, which the recursive helpers above must follow
    // just as far.
    QByteArray deep;
    for (int i = 0; i < 600; ++i)
        deep += "{\"a\":";
    deep += "1";
    for (int i = 0; i < 600; ++i)
        deep += "}";
    expectSameAsQt(deep);
}

TEST(JsonTreeTest, MembersAndMissingValues)
{
    const JsonTree tree = JsonTree::parse(R"({"id":"x","list":[true,null],"n":2})");
    const JsonTree::Value root = tree.root();
    EXPECT_EQ(root.member(u"id").toString(), QStringLiteral("x"));
    EXPECT_TRUE(root.member(u"missing").isUndefined());
    // "i" is only the start of the key "id"; a name has to match in full.
    EXPECT_TRUE(root.member(u"i").isUndefined());
    EXPECT_TRUE(root.member(u"list").at(1).isNull());
    // The list has two elements, so index 2 is just past its end and gives undefined, unlike the
    // stored null at index 1.
    EXPECT_TRUE(root.member(u"list").at(2).isUndefined());
    // Asking a number for a member gives undefined too, so lookups can be chained without checking
    // each step.
    EXPECT_TRUE(root.member(u"n").member(u"x").isUndefined());
    EXPECT_EQ(root.member(u"n").toNumber(), 2);
    EXPECT_TRUE(JsonTree::fromJsonValue(QJsonValue(QJsonValue::Undefined)).root().isUndefined());
}
