// Which texts are wrapped anywhere: those whose runs without a place to break
// (by the layout's own rules, no-break spaces included) would cost the layout
// more than their characters do, and back at word boundaries once they cost
// clearly less.
#include "text/LineWrapChoice.h"

#include <QString>
#include <QStringList>
#include <QTextBoundaryFinder>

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

// The cost with every break found by one finder over the whole text.
qint64 wholeTextRunCost(const QString& text)
{
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qint64 cost = 0;
    qsizetype start = 0;
    for (qsizetype at = breaks.toNextBoundary(); at >= 0; at = breaks.toNextBoundary()) {
        cost += (at - start) * (at - start) / LineWrapChoice::runCostDivisor;
        start = at;
    }
    return cost;
}

// `total` characters of `words` one after another, each followed by `separator`
// (none when null).
QString wordsOf(qsizetype total, const QStringList& words, QChar separator = QChar())
{
    QString text;
    for (qsizetype i = 0; text.size() < total; ++i) {
        text += words[i % words.size()];
        if (!separator.isNull())
            text += separator;
    }
    return text;
}

// "ขอบคุณม" `count` times after `first`: Thai in which the dictionary,
// reading from the start of the line, finds no break, though read from a
// place inside it finds some.
QString thaiWithoutBreaks(QStringView first, int count)
{
    return first.toString() +
           QStringLiteral("\u0e02\u0e2d\u0e1a\u0e04\u0e38\u0e13\u0e21").repeated(count);
}

} // namespace

// Breaks are looked for a stretch at a time (a dictionary finds them in Thai,
// in time that grows with the square of what it is handed): the stretches'
// ends neither add breaks nor lose them, even where the dictionary reads a
// stretch that starts inside a run otherwise than the whole line, or where
// the script of what a stretch starts with comes from the letters around it.
TEST(LineWrapChoiceTest, ALongTextCostsWhatItsBreaksFoundWholeSay)
{
    const QString unbrokenThai = thaiWithoutBreaks(u"\u0e2a\u0e27", 3000);
    const QStringList thai = {QStringLiteral("\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35"),
                              QStringLiteral("\u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22"),
                              QStringLiteral("\u0e1b\u0e23\u0e30\u0e40\u0e17\u0e28"),
                              QStringLiteral("\u0e42\u0e1b\u0e23\u0e41\u0e01\u0e23\u0e21")};
    const QStringList emoji = {QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467"),
                               QStringLiteral("\U0001F44D\U0001F3FD")};
    const QString smile = QStringLiteral("\U0001F600");
    struct Case {
        const char* what;
        QString text;
    };
    const Case cases[] = {
        {"runs just cheap enough", runs(64 * 1024, 900)},
        {"runs longer than a stretch", runs(64 * 1024, 5000)},
        {"one run", runs(20'000, 20'000)},
        {"words joined by no-break spaces", runs(20'000, 6, QChar(0x00A0))},
        {"lines", runs(20'000, 300, u'\n')},
        {"Thai without spaces", wordsOf(20'000, thai)},
        {"Thai in lines", wordsOf(20'000, thai, u'\n')},
        {"Thai words among Latin runs",
         wordsOf(20'000, {thai[0] + thai[1], QString(700, QLatin1Char('x'))}, u' ')},
        {"Thai the dictionary reads no break in from its start", unbrokenThai},
        {"the same after Thai words", wordsOf(6'000, thai) + unbrokenThai},
        {"the same before Thai words", unbrokenThai + u' ' + wordsOf(6'000, thai)},
        {"CJK ideographs", wordsOf(20'000, {QStringLiteral("\u4e2d\u6587\u5b57")})},
        {"emoji sequences", wordsOf(20'000, emoji)},
        // Characters of no script of their own take one from the letters
        // around them, and Thai and Myanmar break what they take by their own
        // rules: the stretches' starts give them the line's script.
        {"emoji before Thai at the line's start", smile.repeated(6000) + thai[0]},
        {"emoji after Latin, then Thai", QStringLiteral("abc ") + smile.repeated(6000) + thai[0]},
        {"no-break spaces after a Myanmar letter",
         QStringLiteral("\u1019") + QString(10'000, QChar(0x00A0)) + QStringLiteral(" x")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineWrapChoice::runCost(c.text), wholeTextRunCost(c.text)) << c.what;
}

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
        {"Thai the dictionary finds no break in", thaiWithoutBreaks(u"\u0e30", 1638), true},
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
