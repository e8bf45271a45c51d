// What the fill form asks and how it lays its questions out, and the
// bindings of its controls to the answers.
#include "delivery/VariableFillSheet.h"
#include "delivery/VariableFillAnswers.h"
#include "library/Snippet.h"
#include "support/LinearGrowth.h"

#include <gtest/gtest.h>

using namespace VariableFillSheet;

namespace {

// Checks how a snippet's text becomes a fill form and how answers are held and turned into copied
// values. The small builders make snippets, and the shape helpers flatten sections and rows into
// short strings, so a whole layout can be compared in one assertion. Layout tests pass a snippet
// through usedVariables, feed the result with the same text to buildSections, and expand each
// section with panelRows. The last test drives VariableFillAnswers directly, and its steps build
// on one shared object, so their order matters.
CustomVariable var(const QString& key, const QString& label,
                   VariableInputType type = VariableInputType::text)
{
    return CustomVariable{key, label, type};
}

// An explicit list is kept as given, which lets a case pair a key with an unrelated label or
// repeat a key. Without a list, the variables come from syncCustomVariables, so the content must
// be set before that call; "Client Name" then gets the key client_name.
Snippet snippetWith(const QString& content, const QList<CustomVariable>& variables = {})
{
    Snippet snippet;
    snippet.id = QUuid::createUuid();
    snippet.content = content;
    snippet.customVariables = variables;
    if (variables.isEmpty())
        snippet.syncCustomVariables();
    return snippet;
}

QStringList keys(const QList<CustomVariable>& variables)
{
    QStringList out;
    for (const CustomVariable& v : variables)
        out << v.key;
    return out;
}

// One line per row: "f:key", "h:text", "r:index/option", "s:index", "c:...", "t:...".
QStringList rowShapes(const QList<PanelRow>& rows)
{
    QStringList out;
    for (const PanelRow& row : rows) {
        // An empty option is the None choice of a radio group, so it needs a text distinct from
        // option 0: "r:0/none" against "r:0/0".
        const QString option = row.option ? QString::number(*row.option) : QStringLiteral("none");
        switch (row.kind) {
        case PanelRow::Kind::field:
            out << "f:" + row.variable.key;
            break;
        case PanelRow::Kind::heading:
            out << "h:" + row.heading;
            break;
        case PanelRow::Kind::radio:
            out << QString("r:%1/%2").arg(row.index).arg(option);
            break;
        case PanelRow::Kind::select:
            out << QString("s:%1").arg(row.index);
            break;
        case PanelRow::Kind::checkbox:
            out << QString("c:%1/%2").arg(row.index).arg(option);
            break;
        case PanelRow::Kind::toggle:
            out << QString("t:%1/%2").arg(row.index).arg(option);
            break;
        }
    }
    return out;
}

// Sections as "header|rows".
QStringList sectionShapes(const QList<FillSection>& sections)
{
    // The header is passed on to panelRows as well as printed, because a label already shown as
    // the header must not return as a heading row. A section without a header prints "-".
    QStringList out;
    for (const FillSection& section : sections)
        out << section.header.value_or("-") + "|" +
                   rowShapes(panelRows(section.items, section.header)).join(' ');
    return out;
}

} // namespace

TEST(VariableFillSheetTest, UsedVariablesAreThoseOfTheLiveCopyText)
{
    struct Case {
        const char* label;
        QString content;
        QList<CustomVariable> variables;
        QStringList used;
    };
    // The last case fixes both order and duplicates: the text names b before a, but the result
    // follows the declared list, and the second declaration of a is dropped, giving a, b.
    const Case cases[] = {
        {"static block", ":::static\n{{a}}\n:::\n{{b}}", {var("a", "A"), var("b", "B")}, {"b"}},
        {"hide block is asked", ":::hide\n{{a}}\n:::", {var("a", "A")}, {"a"}},
        {"note and description are not",
         ":::note\n{{a}}\n:::\n:::description\n{{b}}\n:::",
         {var("a", "A"), var("b", "B")},
         {}},
        {"capitals in the text match the label",
         "{{CLIENT}}",
         {var("client", "client")},
         {"client"}},
        {"label in any case", "{{client NAME}}", {var("x", "Client Name")}, {"x"}},
        {"type and modifiers allowed", "{{ a [[textarea]] | upper }}", {var("a", "A")}, {"a"}},
        {"a paste text is not", "{{a <<A>>}}", {var("a", "A")}, {}},
        {"declared order, repeated key once",
         "{{b}} {{a}}",
         {var("a", "A"), var("b", "B"), var("a", "Again")},
         {"a", "b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keys(usedVariables(snippetWith(c.content, c.variables))), c.used) << c.label;
}

TEST(VariableFillSheetTest, UsedVariablesTakeTimeInProportionToTheirNumber)
{
    EXPECT_TRUE(growth::growsLinearly(
        [](int n) {
            QString content;
            for (int i = 0; i < n; ++i)
                content += QStringLiteral("{{Field %1}} ").arg(i);
            // The snippet is built outside the returned closure, so the closure's own work is the
            // lookup alone. It must return void, since ASSERT_EQ leaves its function with a plain
            // return.
            return [snippet = snippetWith(content), n] {
                ASSERT_EQ(usedVariables(snippet).size(), n);
            };
        },
        2048));
}

TEST(VariableFillSheetTest, SectionsAndRowsOfAMixedForm)
{
    struct Case {
        const char* label;
        QString text;
        QStringList sections;
    };
    // In the first case blank lines split the text into three panels. The repeated client name
    // gives one field, both select options share the row s:0, and the toggle belongs to the next
    // group, hence t:1/0. The date placeholder adds no row. Radio groups start with a None row,
    // while checkbox groups have none.
    const Case cases[] = {
        {"heading opens a panel, select label beside its pop-up",
         "{{Intro[[label]]}}\nHello {{Client Name}}, {{client name}}\n\n{{Tone[[label]]}}\n"
         "{{formal[[select]]}} {{casual[[select]]}}\n{{urgent[[toggle]]}}\n\n"
         "{{notes[[textarea]]}}\n{{date}}\n",
         {"Intro|f:client_name", "-|s:0 t:1/0", "-|f:notes"}},
        {"radio label becomes the header and is not repeated",
         "{{Tone[[label]]}}\n{{warm[[radio]]}}\n{{cool[[radio]]}}\n{{extra[[radio]]}}",
         {"Tone|r:0/none r:0/0 r:0/1 r:0/2"}},
        {"group heading wins over its label",
         "{{Style[[label]]}}\n{{Tone[[label]]}}\n{{warm[[checkbox]]}}\n{{cool[[checkbox]]}}",
         {"Style|h:Tone c:0/0 c:0/1"}},
        {"a variable in two panels is asked in the first",
         "{{name}}\n\n{{name}} {{city}}",
         {"-|f:name", "-|f:city"}},
        {"no choices and no variables", "plain text", {}},
    };
    for (const Case& c : cases) {
        const Snippet snippet = snippetWith(c.text);
        EXPECT_EQ(sectionShapes(buildSections(usedVariables(snippet), c.text)), c.sections)
            << c.label;
    }

    // A used variable no panel asks for comes last, without a header.
    const QString text = QStringLiteral("{{warm[[radio]]}}\n{{cool[[radio]]}}");
    EXPECT_EQ(sectionShapes(buildSections({var("ghost", "Ghost")}, text)),
              (QStringList{"-|r:0/none r:0/0 r:0/1", "-|f:ghost"}));
}

TEST(VariableFillSheetTest, FirstFocusSkipsHeadingRows)
{
    // Style becomes the section header, so the rows begin with the heading Tone at 0 and the None
    // radio at 1. Focus therefore lands on 1.
    const QString choices = QStringLiteral("{{Style[[label]]}}\n{{Tone[[label]]}}\n"
                                           "{{warm[[radio]]}}\n{{cool[[radio]]}}\n\n{{name}}");
    const Snippet snippet = snippetWith(choices);
    EXPECT_EQ(firstFocus(buildSections(usedVariables(snippet), choices)),
              FocusTarget::control(0, 1));
    const QString fields = QStringLiteral("{{name}} {{city}}");
    EXPECT_EQ(firstFocus(buildSections(usedVariables(snippetWith(fields)), fields)),
              FocusTarget::field("name"));
    EXPECT_EQ(firstFocus({}), std::nullopt);
}

TEST(VariableFillSheetTest, FormSizesAndTexts)
{
    Snippet copy = snippetWith("{{notes[[textarea]]}}");
    EXPECT_TRUE(hasMultiLineField(usedVariables(copy)));
    EXPECT_FALSE(hasMultiLineField(usedVariables(snippetWith("{{name}}"))));
    EXPECT_EQ(formWidth(true), 560);
    EXPECT_EQ(formWidth(false), 420);
    EXPECT_EQ(primaryButtonTitle(copy), "Copy");
    EXPECT_EQ(shortcutHint(copy), QStringLiteral("Ctrl+\u21a9 to copy"));
    copy.launchTarget = LaunchTarget::claude;
    EXPECT_EQ(primaryButtonTitle(copy), "Launch");
    EXPECT_EQ(shortcutHint(copy), QStringLiteral("Ctrl+\u21a9 to launch"));

    struct Case {
        int panels;
        std::optional<int> screen;
        int height;
    };
    // With a screen of 1000, panels of 500 fit as they are and panels of 1000 stop at 700, or 70
    // percent. A screen of 300 would give 210 by that share, yet 280 is expected, so a lower bound
    // applies to the cap. Empty panels still get a height of 1, and an unknown screen caps at 630.
    const Case cases[] = {{500, 1000, 500},
                          {1000, 1000, 700},
                          {0, 1000, 1},
                          {2000, 300, 280},
                          {2000, std::nullopt, 630}};
    for (const Case& c : cases)
        EXPECT_EQ(scrollAreaHeight(c.panels, c.screen), c.height) << c.panels;
}

TEST(VariableFillSheetTest, CopyHandsBackTheUsedVariablesWithTheirShownValues)
{
    const Snippet snippet =
        snippetWith(QStringLiteral("{{name | upper}} {{name}}\n:::static\n{{kept}}\n:::"),
                    {var("name", "Name"), var("kept", "Kept")});
    // Each live occurrence gets its own entry with its own modifiers, so one answer yields both
    // ADA and ada. The answer for kept is supplied but left out, as its placeholder stands in a
    // static block.
    const auto filled = copyAnswers(snippet, {{"name", "ada"}, {"kept", "x"}});
    ASSERT_EQ(filled.size(), 2);
    EXPECT_EQ(filled[0].displayValue, "ADA");
    EXPECT_EQ(filled[1].displayValue, "ada");
}

TEST(VariableFillAnswersTest, ChoiceBindings)
{
    VariableFillAnswers answers;
    EXPECT_EQ(answers.singleChoice(0), std::nullopt);
    answers.chooseOption(0, 2);
    EXPECT_EQ(answers.selections().value(0), QSet<int>{2});
    answers.chooseOption(0, std::nullopt);
    // Choosing None keeps the group's entry with an empty set. The contains check is needed
    // because value() also returns an empty set for a missing key.
    ASSERT_TRUE(answers.selections().contains(0));
    EXPECT_TRUE(answers.selections().value(0).isEmpty());

    answers.flipOption(1, 2);
    answers.flipOption(1, 0);
    EXPECT_EQ(answers.selections().value(1), (QSet<int>{0, 2}));
    answers.flipOption(1, 2);
    answers.flipOption(1, 0);
    ASSERT_TRUE(answers.selections().contains(1));
    EXPECT_TRUE(answers.selections().value(1).isEmpty());

    // A pop-up of two options cycles None, A, B, None; Up from None is B.
    QList<std::optional<int>> seen;
    // Group 2 starts untouched, which counts as None, and None is one of three positions in the
    // cycle. The steps go None to 0, 1 and None, then backwards to 1 and 0.
    for (int step : {1, 1, 1, -1, -1}) {
        answers.stepChoice(2, 2, step);
        seen << answers.singleChoice(2);
    }
    EXPECT_EQ(seen, (QList<std::optional<int>>{0, 1, std::nullopt, 1, 0}));

    EXPECT_EQ(answers.textAnswer("missing"), "");
    // Storing an empty text still creates an entry, so values() can tell a field set to empty from
    // one never set, although textAnswer gives "" for both.
    answers.setTextAnswer("missing", "");
    EXPECT_TRUE(answers.values().contains("missing"));
}
