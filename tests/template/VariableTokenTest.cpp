// Token bodies, input types, keys and labels, token search and custom-value substitution.
#include "template/VariableToken.h"
#include "TemplateTestPrinters.h"
#include "template/StaticBlock.h"
#include "template/VariableInputType.h"

#include <gtest/gtest.h>

TEST(VariableInputTypeTest, RawValuesRoundTripCaseSensitively)
{
    QStringList raws;
    for (VariableInputType type : allVariableInputTypes) {
        raws.append(rawValue(type));
        // Reading back each raw value must give the same type, which also rules out two types
        // sharing one.
        EXPECT_EQ(variableInputTypeFromRawValue(rawValue(type)), type);
    }
    EXPECT_EQ(raws,
              (QStringList{"text", "textarea", "radio", "select", "checkbox", "toggle", "label"}));
    // Raw values must match exactly here; ignoring case and blanks is left to the token parser,
    // which accepts [[ SELECT ]].
    EXPECT_EQ(variableInputTypeFromRawValue(QStringLiteral("Text")), std::nullopt);
    EXPECT_EQ(variableInputTypeFromRawValue(QString()), std::nullopt);
}

TEST(VariableTokenTest, ParsesCopyTextModifiersAndType)
{
    using T = VariableInputType;
    struct Case {
        const char* body;
        const char* name;
        std::optional<T> type;
        std::optional<QString> copyText;
        QStringList modifiers;
    };
    // Modifiers are split off at the first bar outside the copy text, then a known type and a
    // trailing copy text are taken from the end, and the trimmed rest is the name. Whatever isn't
    // recognised stays in the name, as [[bogus]] and the earlier <<1>> do. An empty copy text
    // differs from none, and a bar with nothing after it gives one empty modifier rather than an
    // empty list.
    const Case cases[] = {
        {"client_name", "client_name", {}, {}, {}},
        {"  spaced  name \n", "spaced  name", {}, {}, {}},
        {"everything <<.>>[[select]]", "everything", T::select, QStringLiteral("."), {}},
        {"meeting_notes[[textarea]] | upper", "meeting_notes", T::textarea, {}, {"upper"}},
        {"Low <<P3>>[[radio]]", "Low", T::radio, QStringLiteral("P3"), {}},
        {"opt <<p | q>>[[checkbox]] | lower",
         "opt",
         T::checkbox,
         QStringLiteral("p | q"),
         {"lower"}},
        {"a <<>>", "a", {}, QStringLiteral(""), {}},
        {"a <<1>> b <<2>>", "a <<1>> b", {}, QStringLiteral("2"), {}},
        {"x >> y", "x >> y", {}, {}, {}},
        {"name[[bogus]]", "name[[bogus]]", {}, {}, {}},
        {"name[[ SELECT ]]", "name", T::select, {}, {}},
        {"a |", "a", {}, {}, {""}},
        {"a | upper | lower", "a", {}, {}, {"upper", "lower"}},
        {"a |b|| c ", "a", {}, {}, {"b", "", "c"}},
        {"toggle me[[toggle]]|", "toggle me", T::toggle, {}, {""}},
    };
    for (const Case& c : cases) {
        const VariableToken expected{QString::fromUtf8(c.name), c.type, c.copyText, c.modifiers};
        EXPECT_EQ(VariableToken::parse(QString::fromUtf8(c.body)), expected) << c.body;
    }
}

TEST(VariableTokenTest, TopLevelBarSkipsCopyText)
{
    // Angle pairs nest, and a bar counts at depth zero. In "<<<<|>>|>>|" the bar at 4 is at depth
    // two and the one at 7 at depth one, so the answer is 10. A surplus closer doesn't take the
    // depth below zero, and an opener that isn't closed hides the bar after it.
    const std::pair<const char*, std::optional<qsizetype>> cases[] = {
        {"a|b", 1},  {"a<<|>>|b", 6}, {"<<a>>>>|", 7},     {"a>>|", 3},
        {"<<|", {}}, {"", {}},        {"<<<<|>>|>>|", 10},
    };
    for (const auto& [text, index] : cases)
        EXPECT_EQ(VariableToken::topLevelBarIndex(QString::fromUtf8(text)), index) << text;
}

TEST(VariableTokenTest, TypeRangeOnlyForTrailingKnownType)
{
    // The range includes the brackets and the blanks inside them but not those after: [[ TEXT ]]
    // is 10 characters from 4. With two types the last one counts, and text behind it means there
    // is no type range at all.
    const std::pair<const char*, std::optional<TextRange>> cases[] = {
        {"name[[text]]", TextRange{4, 8}},
        {"name[[ TEXT ]]  ", TextRange{4, 10}},
        {"a[[radio]] b[[select]]", TextRange{12, 10}},
        {"name[[text]] x", {}},
        {"name[[bogus]]", {}},
        {"name]][[text", {}},
        {"name", {}},
    };
    for (const auto& [text, range] : cases)
        EXPECT_EQ(VariableToken::typeRange(QString::fromUtf8(text)), range) << text;
}

TEST(VariableKeyTest, KeysAndLabels)
{
    // The name is trimmed, each run of whitespace becomes one underscore, and letters are lowered
    // beyond ASCII too.
    const std::pair<const char*, const char*> keys[] = {
        {" Client  Name\t", "client_name"}, {"A\nB", "a_b"}, {"", ""}, {"ÉTÉ", "été"}};
    for (const auto& [name, key] : keys)
        EXPECT_EQ(normalizeVariableKey(QString::fromUtf8(name)), QString::fromUtf8(key)) << name;

    // Only the first letter is raised after trimming, and underscores stay. Raising ß gives two
    // letters, so a label can be longer than its key.
    const std::pair<const char*, const char*> labels[] = {
        {"client_name", "Client_name"}, {"  x ", "X"}, {"", ""}, {"ßtraße", "SStraße"},
        {"e\u0301a", "E\u0301a"},
    };
    for (const auto& [key, label] : labels)
        EXPECT_EQ(labelForVariableKey(QString::fromUtf8(key)), QString::fromUtf8(label)) << key;
}

TEST(StaticBlockTokensTest, TokenBodiesComeFromLiveCopyTextOnly)
{
    const QString text = QStringLiteral("{{a}} {{ b | upper }}\n:::static\n{{s}}\n:::\n"
                                        ":::note\n{{n}}\n:::\n:::description\n{{d}}\n:::\n"
                                        ":::hide\n{{h}}\n:::\n{{a}}{{date(iso)}} {{x}y}}");
    // Bodies come back trimmed, in text order and with repeats, so "a" appears twice. The hide
    // block contributes h, the other blocks nothing, and a single closing brace inside a body
    // keeps {{x}y}} from counting as a token.
    EXPECT_EQ(StaticBlock::tokenBodies(text),
              (QStringList{"a", "b | upper", "h", "a", "date(iso)"}));
}

TEST(StaticBlockTokensTest, VariableTokenNamesFindTokensOfALabelOrKey)
{
    struct Case {
        const char* text;
        const char* label;
        const char* key;
        bool found;
    };
    // A match needs the whole name, so names doesn't satisfy name, and the dot in a.b is a literal
    // character. The label is compared without regard to case. A trailing type and modifiers are
    // ignored, but copy text or words after the type remain part of the name and prevent a match.
    const Case cases[] = {
        {"Hello {{Client Name}}", "Client Name", "client_name", true},
        {"{{CLIENT NAME}}", "client name", "x", true},
        {"{{client_name[[text]] | upper}}", "Client", "client_name", true},
        {"{{ client_name [[ text ]] }}", "Client", "client_name", true},
        {"{{client_name [[ text ]] x}}", "Client", "client_name", false},
        {"{{ client_name[[text]] }}", "Client", "client_name", true},
        {"{{name <<x>>}}", "name", "name", false},
        {"{{names}}", "name", "name", false},
        {"{{a.b}}", "a.b", "a.b", true},
        {"{{axb}}", "a.b", "a.b", false},
        {"no tokens", "a", "a", false},
        {"{{Key}}", "x", "Key", false}, // keys are compared with the lowered text
        {":::static\n{{a}}\n:::\n:::note\n{{a}}\n:::", "a", "a", false},
        {":::hide\n{{a}}\n:::", "a", "a", true},
        // Names a token can't be told apart by: searched for in the text.
        {"{{ a }}", " a", "x", true},
        {"{{a[[[x]]}}", "a[", "x", true},
        {"{{a{{b}}", "a{{b", "x", true},
        {"{{a|b}}", "a|b", "x", true},
        {"{{}}", "", "", true},
    };
    for (const Case& c : cases) {
        const StaticBlock::VariableTokenNames names(QString::fromUtf8(c.text));
        EXPECT_EQ(names.contains(QString::fromUtf8(c.label), QString::fromUtf8(c.key)), c.found)
            << c.text << " / " << c.label;
    }
}

TEST(StaticBlockTokensTest, CaseModifiers)
{
    // Modifier names ignore case and have synonyms; an unknown or empty one returns the text
    // unchanged. Capitalize also lowers the rest of each word, so wORLD becomes World.
    const std::pair<const char*, const char*> cases[] = {
        {"upper", "HELLO WORLD"},     {"UPPERCASE", "HELLO WORLD"},  {"lower", "hello world"},
        {"Lowercase", "hello world"}, {"capitalize", "Hello World"}, {"title", "Hello World"},
        {"trim(3)", "hello wORLD"},   {"", "hello wORLD"},
    };
    for (const auto& [modifier, result] : cases) {
        EXPECT_EQ(StaticBlock::applyCaseModifier(QString::fromUtf8(modifier),
                                                 QStringLiteral("hello wORLD")),
                  QString::fromUtf8(result))
            << modifier;
    }
    // Words begin after whitespace and not after a hyphen, so code stays lower, and the tab and
    // line break survive. The last word opens with a character that takes two UTF-16 units and has
    // no upper case; the letter after it must not be raised in its place.
    EXPECT_EQ(StaticBlock::applyCaseModifier(QStringLiteral("capitalize"),
                                             QStringLiteral("ünï-code\tand\nmore \U0001D41Aa")),
              QStringLiteral("Ünï-code\tAnd\nMore \U0001D41Aa"));
    // Upper case can lengthen the text: one ß becomes SS.
    EXPECT_EQ(StaticBlock::applyCaseModifier(QStringLiteral("upper"), QStringLiteral("straße")),
              QStringLiteral("STRASSE"));
}

TEST(StaticBlockTokensTest, SubstituteCustomValues)
{
    // The keys are in normalised form, because token names are normalised before the lookup. The
    // na entry is there so that a wrong reading of {{na}me}} would show up as X.
    const QHash<QString, QString> values{
        {"client_name", "Ada"}, {"name", "ada lovelace"},   {"a", "{{b}}"}, {"b", "B"}, {"na", "X"},
        {"low", "picked"},      {"long", "a longer value"},
    };
    // Just the first modifier is applied, so "upper | lower" stays in capitals. Inserted values
    // aren't scanned again: {{a}} yields the literal {{b}}, although b has a value. Tokens without
    // a value stay as written, and a supplied value wins over the token's own copy text. The
    // doubled long case checks that a 14-character value replacing an 8-character token doesn't
    // upset the position of the next one.
    const std::pair<const char*, const char*> cases[] = {
        {"Hi {{Client Name}}!", "Hi Ada!"},
        {"{{ name | upper | lower }}", "ADA LOVELACE"},
        {"{{name |}}", "ada lovelace"},
        {"{{name | capitalize}}", "Ada Lovelace"},
        {"{{name[[textarea]] | nonsense}}", "ada lovelace"},
        {"{{unknown}} {{date(iso)}}", "{{unknown}} {{date(iso)}}"},
        {"{{a}} {{b}}", "{{b}} B"},
        {"{{na}me}}", "{{na}me}}"},
        {"{{Low <<P3>>[[radio]]}}", "picked"},
        {"{{long}}-{{long}}", "a longer value-a longer value"},
        {"no tokens", "no tokens"},
    };
    for (const auto& [text, result] : cases) {
        EXPECT_EQ(StaticBlock::substituteCustomValues(QString::fromUtf8(text), values),
                  QString::fromUtf8(result))
            << text;
    }
    // With no values at all, the token must come through untouched rather than turn into empty
    // text.
    EXPECT_EQ(StaticBlock::substituteCustomValues(QStringLiteral("{{name}}"), {}),
              QStringLiteral("{{name}}"));
}
