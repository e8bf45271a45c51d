// Every scan of snippet text takes time in proportion to the text, however
// the text is made: unclosed braces, many tokens on one line, many option
// lines, unclosed blocks. Each operation runs on 512, 4 K and 32 K repetitions
// of a piece in one run, and must not take far more than eight times as long
// at each step.
#include "support/LinearGrowth.h"
#include "template/ApplySelections.h"
#include "template/PlainTextCache.h"
#include "template/StaticBlock.h"
#include "template/VariableOptionScanner.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

void copyText(const QString& text)
{
    ExpansionContext context;
    context.now = QDateTime(QDate(2024, 3, 5), QTime(12, 0));
    context.clipboardPlain = context.clipboardHTML = context.clipboardRTFPlain =
        QStringLiteral("clip");
    context.nextNumber = [] { return 1; };
    StaticBlock::PlainTextCache plainTexts;
    StaticBlock::resolvedCopyText(text, context, QHash<QString, QString>{{"name", "Ada"}},
                                  plainTexts);
}

void answer(const QString& text)
{
    VariableOptionScanner::applySelections(text, {{0, {0}}, {1, {0}}});
}

void fillForm(const QString& text)
{
    VariableOptionScanner::fillSheetBlocks(text);
}

void findVariable(const QString& text)
{
    StaticBlock::VariableTokenNames(text).contains("Name", "name");
}

struct Case {
    const char* name;
    QString piece; // repeated n times
    std::function<void(const QString&)> run;
    QString before = {};
    QString after = {};
    QString tail = {}; // repeated n times after `after`
};

} // namespace

TEST(LargeInputsTest, EveryScanGrowsLinearly)
{
    const Case cases[] = {
        {"copy text of unclosed braces", "{{", copyText},
        {"copy text of braces closed by one brace", "{{a}", copyText},
        {"copy text of system variables on one line", "{{date}} {{clipboard | upper}} ", copyText},
        {"copy text of custom tokens on one line", "{{name}} ", copyText},
        {"copy text after unclosed note openings", ":::note x\n", copyText},
        {"answers in unclosed braces", "{{", answer},
        {"answers to options on one line", "{{o <<p>>[[radio]]}} ", answer},
        {"answers to equal options alone on one line", "{{o[[checkbox]]}}", answer},
        {"answers to option lines", "{{o[[radio]]}}\n", answer},
        {"answers with a long run of spaces", " ", answer, "{{L[[label]]}}\nx", "y"},
        {"form of unclosed braces", "{{", fillForm},
        {"form of tokens on one line", "{{a}} {{b[[select]]}} ", fillForm},
        {"form of labels and options", "{{L[[label]]}}\n{{o[[select]]}}\n\n", fillForm},
        {"form after unclosed static openings", ":::static x\n", fillForm},
        {"form of labels alone on a line above a long line",
         "{{L[[label]]}}",
         fillForm,
         {},
         "\n",
         "a "},
        {"variable search in unclosed braces", "{{", findVariable},
        {"variable search in unclosed types", "{{name[[", findVariable},
        {"variable search in unclosed modifiers", "{{name|", findVariable},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(growth::growsLinearly([&](int n) {
            return [&c, text = c.before + c.piece.repeated(n) + c.after + c.tail.repeated(n)] {
                c.run(text);
            };
        })) << c.name;
    }
}
