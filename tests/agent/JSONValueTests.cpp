// JSONValue: which case a JSON text decodes to, equality, member lookup and
// the compact text.
#include "agent/JSONValue.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct DecodeCase {
    const char* json;
    JSONValue::Type type;
};

TEST(JSONValueTest, DecodesEachNumberAndLiteralToItsCase)
{
    const DecodeCase cases[] = {
        {"1", JSONValue::Type::Int},
        {"-0", JSONValue::Type::Int},
        {"1.0", JSONValue::Type::Int}, // integral, so it decodes as an integer
        {"1e2", JSONValue::Type::Int}, // integral exponent form
        {"9223372036854775807", JSONValue::Type::Int},
        {"9223372036854775808", JSONValue::Type::Double}, // beyond 64 bits
        {"1.5", JSONValue::Type::Double},
        {"1e-3", JSONValue::Type::Double},
        {"true", JSONValue::Type::Bool},
        {"false", JSONValue::Type::Bool},
        {"null", JSONValue::Type::Null},
        {"\"x\"", JSONValue::Type::String},
        {"[]", JSONValue::Type::Array},
        {"{}", JSONValue::Type::Object},
    };
    for (const auto& c : cases) {
        const auto v = JSONValue::decode(c.json);
        ASSERT_TRUE(v.has_value()) << c.json;
        EXPECT_EQ(v->type(), c.type) << c.json;
    }
    EXPECT_EQ(JSONValue::decode("9223372036854775807")->toInt(),
              std::numeric_limits<qint64>::max());
    EXPECT_EQ(JSONValue::decode("{\"a\":1}")->member("a")->toInt(), 1);
    EXPECT_EQ(JSONValue::decode("{\"a\":1.5}")->member("a")->toDouble(), 1.5);
    EXPECT_TRUE(JSONValue::decode("{\"a\":true}")->member("a")->toBool());
}

TEST(JSONValueTest, RejectsInvalidText)
{
    for (const char* bad : {"", " ", "{", "[1,]", "1 2", "\"a", "nul", "[1],[2]", "{\"a\" 1}"})
        EXPECT_FALSE(JSONValue::decode(bad).has_value()) << bad;
    EXPECT_FALSE(JSONValue::decode(QByteArray("\"\xff\xfe\"")).has_value());
}

TEST(JSONValueTest, MemberTellsAbsentFromNull)
{
    const auto withNullId = *JSONValue::decode(R"({"id":null})");
    ASSERT_NE(withNullId.member("id"), nullptr);
    EXPECT_TRUE(withNullId.member("id")->isNull());
    EXPECT_EQ(withNullId.member("ID"), nullptr);
    EXPECT_EQ(JSONValue::decode("{}")->member("id"), nullptr);
    EXPECT_EQ(JSONValue::decode("[1]")->member("id"), nullptr);
    EXPECT_EQ(JSONValue::decode("null")->member("id"), nullptr);
}

TEST(JSONValueTest, EqualityComparesCaseAndPayload)
{
    EXPECT_FALSE(JSONValue(qint64(1)) == JSONValue(1.0));
    EXPECT_TRUE(*JSONValue::decode(R"({"a":1,"b":[true,null]})") ==
                *JSONValue::decode(R"({"b":[true,null],"a":1})"));
    EXPECT_FALSE(*JSONValue::decode("[1,2]") == *JSONValue::decode("[2,1]"));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(JSONValue(nan) == JSONValue(nan));
    // "é" precomposed and as e + combining acute are the same text.
    EXPECT_TRUE(JSONValue(QStringLiteral("\u00e9")) == JSONValue(QStringLiteral("e\u0301")));
    EXPECT_TRUE(JSONValue() == JSONValue(nullptr));
    EXPECT_FALSE(JSONValue() == JSONValue(false));
}

TEST(JSONValueTest, CompactTextSortsKeysEscapesSlashesAndKeepsUTF8)
{
    const auto v = JSONValue::object({{"b", 1}, {"a", "x/y"}, {"c", "ü\n\"\x01"}, {"d", 2.5}});
    EXPECT_EQ(v.compactText(), QStringLiteral("{\"a\":\"x\\/y\",\"b\":1,\"c\":\"ü\\n\\\"\\u0001\","
                                              "\"d\":2.5}"));
    EXPECT_EQ(JSONValue::array({JSONValue(std::numeric_limits<double>::infinity())}).compactText(),
              QStringLiteral("null"));
    EXPECT_EQ(JSONValue(std::nan("")).compactText(), QStringLiteral("null"));
}

TEST(JSONValueTest, DecodeThenEncodeKeepsTheValue)
{
    const QByteArray text = R"({"a":[1,-2,3.25,"s",false,null,{}],"b":{"c":"\u2028"}})";
    const auto v = JSONValue::decode(text);
    ASSERT_TRUE(v);
    EXPECT_TRUE(*JSONValue::decode(*v->encoded()) == *v);
}

} // namespace
