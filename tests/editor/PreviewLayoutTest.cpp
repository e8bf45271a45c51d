// A preview's lines at one width, without a widget: the line cap, what a
// capped text takes in, the corner kept free for controls.
#include "editor/PreviewLayout.h"

#include <gtest/gtest.h>

using SnippetHighlightedPreview::PreviewLayout;

namespace {

// All layouts here use 15 points and a line spacing of 7, the spacing that styled preview text
// carries, so cases differ only in content, width, cap and notch.
StyledText text(const QString& s)
{
    TextStyle style;
    style.font.pointSize = 15;
    StyledText styled(s, style);
    styled.lineSpacing = 7;
    return styled;
}

// One paragraph of 44 * 2000 = 88,000 characters without a newline, so every line break in it
// comes from wrapping.
const QString longLine =
    QStringLiteral("the quick brown fox jumps over the lazy dog ").repeated(2000);

} // namespace

TEST(PreviewLayout, ACapShowsWholeLinesAndTakesInOnlyWhatTheyCanHold)
{
    struct Case {
        const char* name;
        QString content;
        int maxLines;
        bool wholeText;
        int lines; // shown
        bool truncated;
        // Separate from truncated because the whole-text flag lays out everything while still
        // showing only the capped lines, as the last case expects.
        bool takesInAll;
    };
    const Case cases[] = {
        {"short, uncapped", QStringLiteral("one\ntwo\nthree"), 0, false, 3, false, true},
        {"short, under its cap", QStringLiteral("one\ntwo\nthree"), 4, false, 3, false, true},
        {"five lines, capped at four", QStringLiteral("1\n2\n3\n4\n5"), 4, false, 4, true, false},
        {"a long line, capped", longLine, 4, false, 4, true, false},
        {"a long line, capped but selectable", longLine, 4, true, 4, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StyledText styled = text(c.content);
        const PreviewLayout layout(styled, 300, {c.maxLines, c.wholeText, {}});
        const QList<QRectF> lines = layout.lineRects();
        ASSERT_EQ(lines.size(), c.lines);
        EXPECT_EQ(layout.isTruncated(), c.truncated);
        EXPECT_LE(lines.last().bottom(), layout.height());
        // The last line is reported only when the cap is reached: three lines under a cap of four
        // give none.
        EXPECT_EQ(layout.lastLine().has_value(), c.maxLines > 0 && c.lines == c.maxLines);
        if (layout.lastLine()) {
            EXPECT_EQ(layout.lastLine()->rect.bottom(), lines.last().bottom());
        }
        EXPECT_EQ(layout.laidOutRange().length == styled.length(), c.takesInAll);
        // The bound is 4 * 4 * 301 = 4,816 characters, far below the 88,000 of the long line. The
        // five-line text has only 9 characters, so for it the inequality above is the real check.
        if (!c.takesInAll) {
            // Each of the four lines takes in at most what four lines can hold.
            EXPECT_LE(layout.laidOutRange().length, 4 * 4 * (300 + 1));
        }
    }
}

TEST(PreviewLayout, TheNotchKeepsTheTopCornerOrEveryLineEndFree)
{
    const StyledText styled = text(QStringLiteral("word ").repeated(200));
    struct Case {
        const char* name;
        QSize notch;
        // A notch of height 0 reaches down past every line, so 100000 stands in for a depth below
        // the whole text.
        int freeDepth; // the lines above it end short of the notch
    };
    const Case cases[] = {
        {"the top corner", QSize(120, 40), 40},
        {"every line", QSize(120, 0), 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PreviewLayout plain(styled, 400, {0, false, {}});
        const PreviewLayout notched(styled, 400, {0, false, c.notch});
        // With a width of 400 and a notch of 120, this covers x from 280 to 400.
        const QRectF corner(400 - c.notch.width(), 0, c.notch.width(), c.freeDepth);
        int beside = 0;
        for (const QRectF& line : notched.lineRects()) {
            EXPECT_FALSE(corner.intersects(line)) << "line at " << line.top();
            // Counts lines starting within the notch's depth; with none, the intersection check
            // would pass without testing anything.
            beside += line.top() < c.freeDepth ? 1 : 0;
        }
        EXPECT_GT(beside, 0);
        EXPECT_GE(notched.height(), plain.height());
        if (c.notch.height() <= 0) {
            EXPECT_GT(notched.lineCount(), plain.lineCount()) << "every line holds less";
        }
    }
}

TEST(PreviewLayout, NoWidthLaysOutNothing)
{
    // Two short lines and a cap of four would show text at a usable width, so the empty result
    // comes from the width alone.
    for (const qreal width : {0.0, -5.0}) {
        const PreviewLayout layout(text(QStringLiteral("one\ntwo")), width, {4, false, {}});
        EXPECT_TRUE(layout.lineRects().isEmpty());
        EXPECT_EQ(layout.lineCount(), 0);
        EXPECT_EQ(layout.height(), 0);
    }
}
