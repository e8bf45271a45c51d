// Scanning tokens, grouping options into choice controls with their labels,
// and cutting the fill form into blocks and panels.
#include "template/VariableOptionScanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VariableOptionScanner;

namespace {

// Each group as its type's raw value and its option labels, "radio:a,b".
std::vector<std::string> groupShapes(const QString& text)
{
    std::vector<std::string> shapes;
    // The loop binds to a member of the returned temporary, which keeps the whole Grouping alive
    // until the loop ends. Both calls need the same text, since the scanned ranges are offsets
    // into it.
    for (const VariableOptionGroup& g : groups(scan(text), text).groups) {
        QStringList labels;
        for (const VariableOption& o : g.options)
            labels.append(o.label);
        // Shapes become std::string so that a failed comparison prints readable text.
        shapes.push_back((rawValue(g.type) + ":" + labels.join(",")).toStdString());
    }
    return shapes;
}

// Each panel's blocks, "h:Title", "t:key" or "o<index>:<first option>".
std::vector<std::vector<std::string>> panelShapes(const QString& text)
{
    std::vector<std::vector<std::string>> panels;
    for (const QList<FillSheetBlock>& panel : fillSheetBlocks(text)) {
        std::vector<std::string> blocks;
        for (const FillSheetBlock& b : panel) {
            QString shape;
            // Which fields of a block mean something depends on its kind: title for headings, keys
            // for text fields, index and group for options. A new kind needs a case here, or its
            // shape stays empty.
            switch (b.kind) {
            case FillSheetBlock::Kind::heading:
                shape = "h:" + b.title;
                break;
            case FillSheetBlock::Kind::textFields:
                shape = "t:" + b.keys.join(",");
                break;
            case FillSheetBlock::Kind::options:
                // The index counts option groups from 0 in form order. Taking the first option
                // relies on a group holding at least one.
                shape = QString("o%1:%2").arg(b.index).arg(b.group.options.first().label);
                break;
            }
            blocks.push_back(shape.toStdString());
        }
        panels.push_back(blocks);
    }
    return panels;
}

} // namespace

TEST(VariableOptionScannerTest, ScanSkipsStaticLinesAndTellsLoneTokens)
{
    struct Case {
        const char* text;
        std::vector<int> lines;
        std::vector<bool> alone;
    };
    const std::vector<Case> cases = {
        {"  {{a[[radio]]}}  \nx {{b}}", {0, 1}, {true, false}},
        // Every occurrence of the token's text counts as removed in the alone test.
        {"{{a[[radio]]}} {{a[[radio]]}}", {0, 0}, {true, true}},
        {"{{a[[radio]]}} {{b[[radio]]}}", {0, 0}, {false, false}},
        // A line break between the braces: never alone.
        {"{{a\n[[radio]]}}", {0}, {false}},
        {"x\r\n{{a}}\r\n{{b}}", {1, 2}, {true, true}},
        {":::static\n{{a}}\n:::\n:::note\n{{b}}\n:::\n:::description\n{{c}}\n:::\n:::hide\n{{d}}\n:"
         "::",
         {10},
         {true}},
        {":::note {{a}} :::\n{{b}}", {1}, {true}},
        {"no tokens {{ }", {}, {}},
    };
    for (const Case& c : cases) {
        const QList<Found> founds = scan(c.text);
        std::vector<int> lines;
        std::vector<bool> alone;
        for (const Found& f : founds) {
            lines.push_back(f.lineNumber);
            alone.push_back(f.isAloneOnItsLine);
        }
        EXPECT_EQ(lines, c.lines) << c.text;
        EXPECT_EQ(alone, c.alone) << c.text;
    }
    const QList<Found> founds = scan("{{ Low <<P3>>[[Radio]] }}");
    ASSERT_EQ(founds.size(), 1);
    // The range spans the braces as well: 3 characters up to Low, 4 for the name and its space, 6
    // for the copy text, 9 for the type and 3 to the end make 25.
    EXPECT_EQ(founds[0].range, (TextRange{0, 25}));
    EXPECT_EQ(founds[0].token.name, "Low");
    EXPECT_EQ(founds[0].token.inputType, VariableInputType::radio);
    EXPECT_EQ(founds[0].token.copyText, "P3");
}

TEST(VariableOptionScannerTest, GroupsFollowPositionOnly)
{
    struct Case {
        const char* text;
        std::vector<std::string> groups;
    };
    // Neighbours join when they have the same choice type and nothing but blanks or a single line
    // break lies between them. Prose, a blank line, or any other token in between starts a new
    // group; an unknown type such as nope makes a plain token, so it splits too. Hide blocks take
    // part in grouping, static ones don't.
    const std::vector<Case> cases = {
        {"{{a[[select]]}} {{b[[select]]}}", {"select:a,b"}},
        {"{{a[[select]]}}{{b[[select]]}}", {"select:a,b"}},
        {"{{a[[select]]}} and {{b[[select]]}}", {"select:a", "select:b"}},
        {"{{a[[select]]}}\n{{b[[select]]}}", {"select:a,b"}},
        {"{{a[[select]]}}\r\n\t{{b[[select]]}}", {"select:a,b"}},
        {"{{a[[select]]}}\n   \n{{b[[select]]}}", {"select:a", "select:b"}},
        {"{{a[[select]]}}\n{{b[[toggle]]}}", {"select:a", "toggle:b"}},
        {"{{a[[checkbox]]}} {{name}} {{b[[checkbox]]}}", {"checkbox:a", "checkbox:b"}},
        {"{{a[[radio]]}} {{b[[nope]]}} {{c[[radio]]}}", {"radio:a", "radio:c"}},
        {"{{a[[radio]]}} {{L[[label]]}} {{c[[radio]]}}", {"radio:a", "radio:c"}},
        {":::static\n{{a[[radio]]}}\n:::\n{{b[[radio]]}}", {"radio:b"}},
        {":::hide\n{{a[[radio]]}}\n{{b[[radio]]}}\n:::", {"radio:a,b"}},
        {"{{Only[[label]]}}\n{{name}}", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(groupShapes(c.text), c.groups) << c.text;
}

TEST(VariableOptionScannerTest, LabelsAndHeadingsTouchTheirGroup)
{
    struct Case {
        const char* text;
        std::optional<QString> label;
        std::optional<QString> heading;
        QSet<qsizetype> used;
    };
    // A label belongs to a group when just blanks or one line break separate them, and a label
    // directly above that one becomes the heading. Text in front of the label doesn't matter, as
    // the Pick case shows. The used set holds the start offsets of labels taken either way: the
    // Section token is 20 characters, so after one break Tone starts at 21, and after a blank line
    // at 22.
    const std::vector<Case> cases = {
        {"{{Priority[[label]]}}\n{{High[[radio]]}}", "Priority", std::nullopt, {0}},
        {"{{Section[[label]]}}\n{{Tone[[label]]}}\n{{formal[[select]]}}",
         "Tone",
         "Section",
         {0, 21}},
        {"{{Section[[label]]}}\n\n{{Tone[[label]]}}\n{{formal[[select]]}}",
         "Tone",
         std::nullopt,
         {22}},
        {"{{Tone[[label]]}}\n\n{{a[[radio]]}}", std::nullopt, std::nullopt, {}},
        {"{{Tone[[label]]}} pick {{a[[radio]]}}", std::nullopt, std::nullopt, {}},
        {"Pick {{Tone[[label]]}} {{a[[radio]]}}", "Tone", std::nullopt, {5}},
        {"{{Tone[[label]]}}\n{{x}}\n{{a[[radio]]}}", std::nullopt, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        const QList<Found> founds = scan(c.text);
        const Grouping g = groups(founds, c.text);
        // Stops the test before the group is indexed; each case is built to give exactly one.
        ASSERT_EQ(g.groups.size(), 1) << c.text;
        EXPECT_EQ(g.groups[0].label, c.label) << c.text;
        // The last token is the group's sole option in these cases, so looking up its label
        // directly must agree with what the grouping stored.
        const std::optional<Found> label = precedingLabel(founds.last(), founds, c.text);
        EXPECT_EQ(label ? std::optional(label->token.name) : std::nullopt, c.label) << c.text;
        EXPECT_EQ(g.groups[0].heading, c.heading) << c.text;
        EXPECT_EQ(g.usedLabelStarts, c.used) << c.text;
    }
}

TEST(VariableOptionScannerTest, OptionsCarryRangesPasteTextsAndLines)
{
    const QString text = "{{Priority[[label]]}}\n{{High <<P1>>[[radio]]}}\n{{Low <<>>[[radio]]}} "
                         "{{Mid[[radio]]}}";
    const QList<VariableOptionGroup> g = groups(scan(text), text).groups;
    ASSERT_EQ(g.size(), 1);
    EXPECT_EQ(g[0].startLine, 1);
    EXPECT_EQ(g[0].endLine, 2);
    // The label token takes 21 characters and a line break, so High starts at 22. Its 24
    // characters and another break put Low at 47, and 21 more with a space put Mid at 69. Empty
    // angle brackets give an empty paste text, whereas leaving them out falls back to the label.
    const QList<VariableOption> expected{
        {{22, 24}, "High", "P1"}, {{47, 21}, "Low", ""}, {{69, 16}, "Mid", "Mid"}};
    EXPECT_EQ(g[0].options, expected);
}

TEST(VariableOptionScannerTest, HasChoicesOnlyForChoiceTypes)
{
    struct Case {
        const char* text;
        bool choices;
    };
    // Labels, text areas and plain variables aren't choices, and a toggle inside a static block
    // doesn't count since scanning skips it.
    const std::vector<Case> cases = {
        {"{{Heading[[label]]}}\n{{name}} {{notes[[textarea]]}} {{date}}", false},
        {"{{x[[toggle]]}}", true},
        {"{{x[[Checkbox]]}}", true},
        {":::static\n{{x[[toggle]]}}\n:::", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hasChoices(c.text), c.choices) << c.text;
}

TEST(VariableOptionScannerTest, BlankLineBetween)
{
    const QStringList lines{"a", " \t", "b", "", "c"};
    struct Case {
        int from;
        int to;
        bool blank;
    };
    const std::vector<Case> cases = {
        {0, 1, false}, {0, 2, true},  {1, 2, false}, {2, 4, true},
        {2, 3, false}, {3, 9, false}, {0, 0, false}, {-1, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hasBlankLineBetween(c.from, c.to, lines), c.blank) << c.from << "-" << c.to;
}

TEST(VariableOptionScannerTest, PanelsOfAMixedForm)
{
    const QString form = "{{Intro[[label]]}}\n"
                         "Hello {{Client Name}}, {{client name}}\n"
                         "\n"
                         "{{Tone[[label]]}}\n"
                         "{{formal[[select]]}} {{casual[[select]]}}\n"
                         "{{urgent[[toggle]]}}\n"
                         "\n"
                         "{{notes[[textarea]]}}\n"
                         "{{date}}\n"
                         "{{Footer[[label]]}}\n";
    // Both spellings of the client name normalise to client_name and give one field. Tone has no
    // heading block because it labels the select group, and Footer has none because no line
    // follows it. The select and toggle groups stay separate blocks but share a panel, as no blank
    // line divides them.
    const std::vector<std::vector<std::string>> expected = {
        {"h:Intro", "t:client_name"},
        {"o0:formal", "o1:urgent"},
        {"t:notes", "t:date"},
    };
    EXPECT_EQ(panelShapes(form), expected);

    const QList<QList<FillSheetBlock>> panels = fillSheetBlocks(form);
    EXPECT_EQ(panels[1][0].group.label, "Tone");
    EXPECT_EQ(panels[1][0].group.type, VariableInputType::select);
    // Tone belongs to the select group above; that group stands between it and the toggle, which
    // therefore gets no label.
    EXPECT_EQ(panels[1][1].group.label, std::nullopt);
}

TEST(VariableOptionScannerTest, PanelsSplitAtBlankLinesOnly)
{
    struct Case {
        const char* text;
        std::vector<std::vector<std::string>> panels;
    };
    // Prose between tokens doesn't split a panel. A label gives a heading block if it is alone on
    // its line, has a non-blank line below and wasn't used by a group. Panels left without blocks
    // are dropped, so an unused label above a blank line leaves no empty panel behind.
    const std::vector<Case> cases = {
        {"{{a}}\n{{b}}", {{"t:a", "t:b"}}},
        {"{{a}}\n\n{{b}}", {{"t:a"}, {"t:b"}}},
        {"{{a}}\nprose\n{{b}}", {{"t:a", "t:b"}}},
        {"{{a[[select]]}}\n{{b[[toggle]]}}", {{"o0:a", "o1:b"}}},
        // Headings need a non-blank line below them and must not title a group.
        {"{{Top[[label]]}}\n\n{{a}}", {{"t:a"}}},
        {"{{Top[[label]]}}", {}},
        {"x {{Top[[label]]}}\n{{a}}", {{"t:a"}}},
        {"{{Section[[label]]}}\n{{Tone[[label]]}}\n{{a[[radio]]}}", {{"o0:a"}}},
        {"{{Section[[label]]}}\n\n{{Tone[[label]]}}\n{{a[[radio]]}}", {{"o0:a"}}},
        {":::note\n{{a}}\n:::", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(panelShapes(c.text), c.panels) << c.text;
}

TEST(VariableOptionScannerTest, ContainsNonWhitespace)
{
    EXPECT_FALSE(containsNonWhitespace(u""));
    // The line separator U+2028 and the no-break space count as whitespace, not just the ASCII
    // blanks.
    EXPECT_FALSE(containsNonWhitespace(u" \t\r\n\u2028\u00a0"));
    EXPECT_TRUE(containsNonWhitespace(u" x "));
}
