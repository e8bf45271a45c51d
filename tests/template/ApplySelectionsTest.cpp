// Applying a fill form's choice answers to snippet text: every control kind
// with and without answers, lines emptied by the answers, text without
// controls, and the edits that meet at a removed line.
#include "template/ApplySelections.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using VariableOptionScanner::applySelections;

namespace {

struct Case {
    const char* name;
    QString text;
    ChoiceAnswers answers;
    QString expected;
};

void runCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        EXPECT_EQ(applySelections(c.text, c.answers).toStdString(), c.expected.toStdString())
            << c.name;
    }
}

const QString radioGroup = "Pick one:\n"
                           "{{Priority[[label]]}}\n"
                           "{{High <<P1>>[[radio]]}}\n"
                           "{{Medium <<P2>>[[radio]]}}\n"
                           "{{Low <<P3>>[[radio]]}}\n"
                           "Thanks";

const QString inlineRow = "Say \"hi {{Tone[[label]]}} {{warm <<warmly>>[[select]]}} "
                          "{{cool <<coolly>>[[select]]}}\n{{flat <<flatly>>[[select]]}}\"";

} // namespace

TEST(ApplySelectionsTest, OptionsOnTheirOwnLines)
{
    runCases({
        {"middle radio chosen", radioGroup, {{0, {1}}}, "Pick one:\nP2\nThanks"},
        {"nothing chosen", radioGroup, {}, "Pick one:\nThanks"},
        {"answers naming nothing", radioGroup, {{0, {7}}, {3, {0}}}, "Pick one:\nThanks"},
        {"select keeps its name without paste text",
         "{{a[[select]]}}\n{{b[[select]]}}\nz",
         {{0, {1}}},
         "b\nz"},
        {"both checkboxes",
         "{{A <<alpha>>[[checkbox]]}}\n{{B <<beta>>[[checkbox]]}}",
         {{0, {0, 1}}},
         "alpha\nbeta"},
        {"toggle off", "Deploy\n{{verbose <<--verbose>>[[toggle]]}}\nnow", {}, "Deploy\nnow"},
        {"toggle on",
         "Deploy\n{{verbose <<--verbose>>[[toggle]]}}\nnow",
         {{0, {0}}},
         "Deploy\n--verbose\nnow"},
        {"empty paste text removes its line", "a\n{{none <<>>[[radio]]}}\nb", {{0, {0}}}, "a\nb"},
        {"last line without a final break", "keep\n{{x[[toggle]]}}", {}, "keep"},
        {"label alone above prose", "{{Heading[[label]]}}\ntext", {}, "text"},
        {"removal leaves one empty line at most", "a\n\n{{x[[toggle]]}}\n\nb  \n", {}, "a\n\nb"},
        {"removed first line", "{{x[[toggle]]}}\n\nbody", {}, "body"},
    });
}

TEST(ApplySelectionsTest, OptionsSharingALine)
{
    const QString pair = "{{A <<alpha>>[[checkbox]]}} {{B <<beta>>[[checkbox]]}}";
    runCases({
        {"both", pair, {{0, {0, 1}}}, "alpha beta"},
        {"first", pair, {{0, {0}}}, "alpha"},
        {"second", pair, {{0, {1}}}, " beta"},
        {"neither", pair, {}, ""},
        {"second of an inline row", inlineRow, {{0, {1}}}, "Say \"hi coolly\""},
        {"wrapped third joins the prose", inlineRow, {{0, {2}}}, "Say \"hiflatly\""},
        {"first of an inline row", inlineRow, {{0, {0}}}, "Say \"hi warmly\""},
        {"nothing of an inline row", inlineRow, {}, "Say \"hi\""},
        {"windows break before a chosen option",
         "Hi\r\n{{b <<B>>[[radio]]}} end",
         {{0, {0}}},
         "HiB end"},
        {"windows break before a removed option",
         "Hi {{a[[radio]]}}\r\n{{b[[radio]]}} end",
         {},
         "Hi end"},
        {"indented chosen option at the start of the text",
         "  {{a <<A>>[[radio]]}} tail",
         {{0, {0}}},
         "  A tail"},
        {"indented removed option at the start of the text", "  {{a[[radio]]}} tail", {}, " tail"},
        {"removal never reaches the previous token", "{{name}} {{a[[radio]]}}", {}, "{{name}}"},
    });
}

// A label alone on its line above a row of options: the first option's edit
// starts at the break that ends the label's removed line. Applied as they
// stand, the two would remove that break twice: the chosen first option would
// go with the label's line, and a chosen later option would lose the space
// before it.
TEST(ApplySelectionsTest, EditsCrossingARemovedLineAreClipped)
{
    const QString sizes = "{{Size[[label]]}}\n{{S[[radio]]}} {{M[[radio]]}} {{L[[radio]]}}\nafter";
    runCases({
        {"middle chosen", sizes, {{0, {1}}}, " M\nafter"},
        {"first chosen", sizes, {{0, {0}}}, "S\nafter"},
        {"last chosen", sizes, {{0, {2}}}, " L\nafter"},
        {"none chosen", sizes, {}, "after"},
    });
}

TEST(ApplySelectionsTest, TextWithoutControlsComesBackByteForByte)
{
    const std::vector<QString> texts = {
        "",
        "plain\r\ntext  \n\n\n",
        "Hello {{name}}\n\n\n  ",
        "{{date(iso)}} {{notes[[textarea]]}} {{x[[text]]}}\n\n",
        ":::static\n{{a[[radio]]}}\n:::\n\n\n",
    };
    for (const QString& text : texts)
        EXPECT_EQ(applySelections(text, {{0, {0}}}).toStdString(), text.toStdString());
}

TEST(ApplySelectionsTest, BlocksDecideWhatIsTouched)
{
    runCases({
        {"static, note and description stay, hide is answered",
         ":::static\n{{a[[radio]]}}\n:::\n:::note\n{{b[[radio]]}}\n:::\n"
         ":::description\n{{c[[radio]]}}\n:::\n:::hide\n{{d[[radio]]}}\n:::",
         {},
         ":::static\n{{a[[radio]]}}\n:::\n:::note\n{{b[[radio]]}}\n:::\n"
         ":::description\n{{c[[radio]]}}\n:::\n:::hide\n:::"},
        {"group index counts only scanned groups",
         ":::static\n{{a[[radio]]}}\n:::\n{{b <<B>>[[radio]]}}",
         {{0, {0}}},
         ":::static\n{{a[[radio]]}}\n:::\nB"},
    });
}

// The clean-up after a removed line collapses empty lines and trailing
// whitespace of the live text only; static blocks and code blocks keep theirs.
TEST(ApplySelectionsTest, CleanUpLeavesStaticAndCodeBlocksAsWritten)
{
    runCases({
        {"blocks in the middle",
         "Intro\n{{x[[toggle]]}}\n\n\n\nmiddle\n:::static\na\n\n\n\nb   \n:::\n"
         "```\nc\n\n\n\nd  \n```\n\n\n\nend  \n\n",
         {},
         "Intro\n\nmiddle\n:::static\na\n\n\n\nb   \n:::\n```\nc\n\n\n\nd  \n```\n\nend"},
        {"unclosed static block at the end",
         "{{x[[toggle]]}}\n:::static\nkeep  \n\n",
         {},
         ":::static\nkeep  \n\n"},
        {"unclosed code block at the end",
         "{{x[[toggle]]}}\n```\ncode\n\n\n\n",
         {},
         "```\ncode\n\n\n\n"},
        {"a fence line inside a static block opens no code block",
         ":::static\n```\n:::\n{{x[[toggle]]}}\na\n\n\n\nb  ",
         {},
         ":::static\n```\n:::\na\n\nb"},
    });
}
