// Which texts are wrapped anywhere: those whose runs without a place to break
// (by the layout's own rules, no-break spaces included) would cost the layout
// more than their characters do, and back at word boundaries once they cost
// clearly less.
#include "editor/LineWrapChoice.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

constexpr qsizetype megabyte = 1'048'576;

// `total` characters of runs `run` letters long, each ended by `separator`.
QString runs(qsizetype total, qsizetype run, QChar separator = u' ')
{
    QString text;
    text.reserve(total);
    while (text.size() < total) {
        text += QString(std::min(run, total - text.size()), QLatin1Char('f'));
        if (text.size() < total)
            text += separator;
    }
    return text;
}

} // namespace

TEST(LineWrapChoiceTest, TextsWhoseRunsCostMoreThanTheirLayoutAreWrappedAnywhere)
{
    struct Case {
        const char* what;
        QString text;
        bool anywhere;
    };
    const QString prose = QStringLiteral("Summarise the page at ");
    const Case cases[] = {
        {"empty", QString(), false},
        {"a megabyte of words", runs(megabyte, 6), false},
        {"a prompt holding one long link",
         prose + QStringLiteral("https://example.com/") + runs(2000, 2000) +
             QStringLiteral(" in three bullet points."),
         false},
        {"a run as long as the old cut-off, alone", runs(10'000, 10'000), false},
        {"a megabyte of runs just cheap enough", runs(megabyte, 900), false},
        {"a megabyte of runs just too costly", runs(megabyte, 1'100), true},
        {"a megabyte of runs under the old cut-off", runs(megabyte, 9'990), true},
        {"a 64 KB hex dump between lines of words",
         prose + QLatin1Char('\n') + runs(64 * 1024, 64 * 1024) + QLatin1Char('\n') + prose, true},
        {"the same dump cut into lines", runs(64 * 1024, 300, u'\n'), false},
        {"words joined by no-break spaces", runs(64 * 1024, 6, QChar(0x00A0)), true},
        {"words joined by figure spaces", runs(64 * 1024, 6, QChar(0x2007)), true},
        {"words joined by narrow no-break spaces", runs(64 * 1024, 6, QChar(0x202F)), true},
        {"words joined by tabs", runs(64 * 1024, 6, u'\t'), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LineWrapChoice::wrapModeFor(c.text),
                  c.anywhere ? QTextOption::WrapAnywhere
                             : QTextOption::WrapAtWordBoundaryOrAnywhere)
            << c.what;
    }
}

TEST(LineWrapChoiceTest, AWrappedTextGoesBackToWordsOnlyOnceItsRunsCostClearlyLess)
{
    using LineWrapChoice::leastAnywhereCost;
    const auto words = QTextOption::WrapAtWordBoundaryOrAnywhere;
    const auto anywhere = QTextOption::WrapAnywhere;
    struct Case {
        qint64 cost;
        qsizetype length;
        QTextOption::WrapMode current, chosen;
    };
    const Case cases[] = {
        {leastAnywhereCost, 1000, words, words},
        {leastAnywhereCost + 1, 1000, words, anywhere},
        {2'000'000, 2'000'000, words, words},
        {2'000'001, 2'000'000, words, anywhere},
        {1'000'001, 2'000'000, anywhere, anywhere},
        {1'000'000, 2'000'000, anywhere, words},
        {leastAnywhereCost / 2, 1000, anywhere, words},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LineWrapChoice::wrapModeFor(c.cost, c.length, c.current), c.chosen)
            << c.cost << " for " << c.length << " characters";
    }
}
