// Which texts are wrapped anywhere: a run of non-space characters longer than
// any line, found whole or around an edit without reading the rest.
#include "editor/LineWrapChoice.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

using LineWrapChoice::hasUnbrokenRun;
using LineWrapChoice::longestWordWrappedRun;

QString run(qsizetype length)
{
    return QString(length, QLatin1Char('f'));
}

} // namespace

TEST(LineWrapChoiceTest, ARunLongerThanAnyLineIsWrappedAnywhere)
{
    struct Case {
        const char* what;
        QString text;
        bool unbroken;
    };
    const QString words = QStringLiteral("word ").repeated(5000);
    const Case cases[] = {
        {"empty", QString(), false},
        {"words of any total length", words, false},
        {"a run at the limit", run(longestWordWrappedRun), false},
        {"a run past the limit", run(longestWordWrappedRun + 1), true},
        {"a hex dump between lines of words",
         words + QLatin1Char('\n') + run(3 * longestWordWrappedRun) + QLatin1Char('\n') + words,
         true},
        {"a line feed breaks a run",
         run(longestWordWrappedRun) + QLatin1Char('\n') + run(longestWordWrappedRun), false},
        {"a tab breaks a run",
         run(longestWordWrappedRun) + QLatin1Char('\t') + run(longestWordWrappedRun), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hasUnbrokenRun(c.text), c.unbroken) << c.what;
        EXPECT_EQ(LineWrapChoice::wrapModeFor(c.text),
                  c.unbroken ? QTextOption::WrapAnywhere
                             : QTextOption::WrapAtWordBoundaryOrAnywhere)
            << c.what;
    }
}

TEST(LineWrapChoiceTest, AnEditCountsTheRunItJoins)
{
    // Two runs just under the limit, with a space between them: typing over
    // the space joins them into one too long.
    const qsizetype half = longestWordWrappedRun / 2 + 1;
    QString text = QStringLiteral("intro ") + run(half) + QLatin1Char(' ') + run(half) +
                   QStringLiteral(" outro");
    const qsizetype space = 6 + half;
    EXPECT_FALSE(hasUnbrokenRun(text, space, space + 1));
    text[space] = QLatin1Char('x');
    EXPECT_TRUE(hasUnbrokenRun(text, space, space + 1));
    // An edit far from the run reads nothing of it.
    EXPECT_FALSE(hasUnbrokenRun(text, 0, 2));
    // Spans past either end are cut back to the text.
    EXPECT_TRUE(hasUnbrokenRun(text, -5, text.size() + 5));
}
