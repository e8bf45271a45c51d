// Lines made one line: what a one-line field holds of a text with breaks,
// and where a caret in the text stands in it afterwards.
#include "text/LineJoin.h"

#include <gtest/gtest.h>

TEST(LineJoinTest, EachRunOfBreaksBetweenPiecesBecomesOneSpaceAndTheCaretGoesAlong)
{
    const struct {
        QString text;
        qsizetype caret;
        const char* joined;
        qsizetype joinedCaret;
    } cases[] = {
        {QStringLiteral("d1\r\n\nd2\n"), 0, "d1 d2", 0},
        {QStringLiteral("d1\r\n\nd2\n"), 2, "d1 d2", 2},
        // Inside a run, and just after it: after the space.
        {QStringLiteral("d1\r\n\nd2\n"), 4, "d1 d2", 3},
        {QStringLiteral("d1\r\n\nd2\n"), 5, "d1 d2", 3},
        // Breaks at either end go, with the caret there.
        {QStringLiteral("d1\r\n\nd2\n"), 7, "d1 d2", 5},
        {QStringLiteral("d1\r\n\nd2\n"), 8, "d1 d2", 5},
        {QStringLiteral("\n\nab"), 1, "ab", 0},
        // Spaces are the text's own: none is trimmed or folded.
        {QStringLiteral(" a \u2028 b\u0085\u000Bc "), 9, " a   b c ", 8},
        {QStringLiteral("no breaks "), 4, "no breaks ", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " at " + std::to_string(c.caret));
        qsizetype caret = c.caret;
        EXPECT_EQ(LineJoin::oneLine(c.text, &caret).toStdString(), c.joined);
        EXPECT_EQ(caret, c.joinedCaret);
    }
    EXPECT_EQ(LineJoin::joinedLines(QStringLiteral(" d1\n\nd2 \n")).toStdString(), "d1 d2");
}
