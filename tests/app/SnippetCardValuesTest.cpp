// What a card shows: line cap and bottom control, drag title, the counter
// reset offer, feedback and hints, the app controls and the surface looks.
#include "app/SnippetCardValues.h"
#include "app/AppRunControls.h"
#include "app/CardToolbarPlacement.h"
#include "app/SnippetCardButtonStyle.h"
#include "app/SnippetCardMeasures.h"
#include "app/SnippetCardPresentation.h"
#include "delivery/ExpansionSources.h"
#include "editor/DisplayCache.h"
#include "editor/PreviewStyling.h"
#include "editor/SyntaxColoring.h"
#include "support/LinearGrowth.h"
#include "support/MemoryPreferences.h"

#include "editor/StyledText.h"
#include "template/StaticBlock.h"
#include "template/TripleQuoteSegment.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// Builds snippets from plain text and checks what a card derives from them. SnippetCardValues
// turns a snippet, its expanded state, a text width and the shared measures into line counts,
// preview text and the bottom control; SnippetCardPresentation then combines those values with the
// card's state into a toolbar and a menu. CardContent, the app controls, the toolbar's placement
// and the button style are checked on their own, mostly through tables of cases. A width of 0
// means that none is known yet, and hidden lines are then counted from the text instead of a
// layout.
Snippet withContent(const QString& content)
{
    Snippet s;
    s.id = QUuid::createUuid();
    s.content = content;
    return s;
}

// Numbers the lines from 1 and joins them without a trailing break, so lines(3) is three lines,
// "line1" to "line3", and adds no empty fourth one that would blur the counts.
QString lines(int n, const QString& prefix = QStringLiteral("line"))
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << prefix + QString::number(i);
    return out.join(QLatin1Char('\n'));
}

using Bottom = SnippetCardValues::BottomControl;

// The thresholds are four lines collapsed and twelve expanded. Five lines are capped and get the
// chevron, twelve still fit the expanded card, and thirteen go past it, so the control for more
// lines replaces the chevron in both states.
TEST(SnippetCardValues, LineCapFadeAndBottomControl)
{
    SnippetCardMeasures measures;
    struct Case {
        QString content;
        bool expanded;
        int lineCount;
        bool capped;
        bool faded;
        Bottom bottom;
        // Counted past the four collapsed lines even when the card is expanded: 13 lines give 13 -
        // 4 = 9 in both states.
        int hidden;
    };
    const Case cases[] = {
        {lines(4), false, 4, false, false, Bottom::none, 0},
        {lines(5), false, 5, true, true, Bottom::expandChevron, 0},
        {lines(5), true, 5, false, false, Bottom::expandChevron, 0},
        {lines(12), true, 12, false, false, Bottom::expandChevron, 0},
        // Before any width is known: the non-empty lines past the four shown.
        {lines(13), false, 13, true, true, Bottom::moreLines, 9},
        {lines(13), true, 13, true, false, Bottom::moreLines, 9},
        // Trailing empty lines do not count; interior ones do, but only
        // towards what the expanded card would show.
        {lines(4) + QStringLiteral("\n\n\n"), false, 4, false, false, Bottom::none, 0},
        // Expanding would reveal nothing but blank lines: no chevron.
        {QStringLiteral("a\n\n\n\nb"), false, 5, false, false, Bottom::none, 0},
        {lines(4) + QStringLiteral("\n\n"), false, 4, false, false, Bottom::none, 0},
        {QStringLiteral("a\n\n\n\n\n\n\n\n\n\n\n\nb"), false, 13, true, false, Bottom::moreLines,
         0},
        // Hidden blocks and the description block are not card text.
        {lines(3) + QStringLiteral("\n:::hide\nx\ny\nz\n:::"), false, 3, false, false, Bottom::none,
         0},
    };
    for (const Case& c : cases) {
        const SnippetCardValues v =
            SnippetCardValues::make(withContent(c.content), c.expanded, 0, measures);
        SCOPED_TRACE(c.content.toStdString());
        EXPECT_EQ(v.lineCount, c.lineCount);
        EXPECT_EQ(v.capped, c.capped);
        EXPECT_EQ(v.faded, c.faded);
        EXPECT_EQ(v.bottomControl, c.bottom);
        EXPECT_EQ(v.hiddenLines, c.hidden);
    }
}

// The third line holds two spaces and counts as blank, so the collapsed preview drops it together
// with the empty one. Expanded, the preview must equal the content character for character.
TEST(SnippetCardValues, CollapsedPreviewDropsBlankLinesExpandedKeepsThem)
{
    SnippetCardMeasures measures;
    const Snippet s = withContent(QStringLiteral("a\n\n  \nb\nc\nd\ne"));
    EXPECT_EQ(SnippetCardValues::make(s, false, 0, measures).previewText,
              QStringLiteral("a\nb\nc\nd\ne"));
    EXPECT_EQ(SnippetCardValues::make(s, true, 0, measures).previewText, s.content);
}

TEST(SnippetCardValues, MeasuredWidthCountsWrappedLines)
{
    SnippetCardMeasures measures;
    const QString longLine = QString(QStringLiteral("word ")).repeated(30);
    // Twelve short lines and one of 150 characters. At 3000 pixels the long one fits on a single
    // line, which makes 13 - 4 = 9 hidden; at 300 it wraps and adds to the count.
    const Snippet s = withContent(lines(12) + QLatin1Char('\n') + longLine);
    const SnippetCardValues narrow = SnippetCardValues::make(s, false, 300, measures);
    const SnippetCardValues wide = SnippetCardValues::make(s, false, 3000, measures);
    EXPECT_GT(narrow.hiddenLines, wide.hiddenLines);
    EXPECT_EQ(wide.hiddenLines, 9);
    // Every line counts, also those the document would lay out only when shown.
    const Snippet many =
        withContent(lines(85, QStringLiteral("a line of some forty characters, number ")));
    // 85 lines that don't wrap at this width, less the four shown, leave 81.
    EXPECT_EQ(SnippetCardValues::make(many, false, 3000, measures).hiddenLines, 81);
    // Neither an empty text nor a width of 1 has lines to measure: both give 0, not one line or
    // one line per letter.
    EXPECT_EQ(CardContent::measureVisualLineCount(QString(), 300, 15), 0);
    EXPECT_EQ(CardContent::measureVisualLineCount(s.content.toString(), 1, 15), 0);
}

// A fence line is never shown, so never counted among the hidden lines,
// wherever it stands in a text too long to lay out whole.
TEST(SnippetCardValues, FenceLinesAreNotCountedAsHiddenLines)
{
    SnippetCardMeasures measures;
    const QString code = lines(10000, QStringLiteral("x = "));
    struct Case {
        const char* what;
        QString content;
        int hidden;
    };
    // The expected numbers leave out the two fence lines. The second case adds up the 1000 lines
    // before the block, the 10000 in it and the 10 after it, and takes off the four shown: 11006.
    const Case cases[] = {
        {"a text that is one code block",
         QStringLiteral("```python\n") + code + QStringLiteral("\n```"), 10000 - 4},
        {"a code block after the laid-out start",
         lines(1000) + QStringLiteral("\n```python\n") + code + QStringLiteral("\n```\n") +
             lines(10),
         1000 + 10000 + 10 - 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SnippetCardValues::make(withContent(c.content), false, 600, measures).hiddenLines,
                  c.hidden);
    }
}

// The wrapped lines of the styled preview of `text` at `width`, the whole
// text laid out.
int fullyLaidOutLines(const QString& text, double width)
{
    TextStyle style;
    style.font.pointSize = SnippetCardValues::previewFontSize;
    // The text goes through the same styling as the card's preview, with its code fences removed
    // first; otherwise the two counts would compare different texts.
    const StyledText styled = SnippetHighlightedPreview::styledPreviewText(
        StyledText(contentWithoutCodeFences(text, true), style));
    QTextDocument document;
    // A document has a margin of its own by default, which would narrow the lines and make them
    // wrap earlier than in a card of this width.
    document.setDocumentMargin(0);
    styled.fill(&document);
    document.setTextWidth(width);
    // Asking for the size makes the document finish its layout. Without it, blocks further down
    // may not be laid out yet and would report too few lines.
    document.size();
    int lines = 0;
    // One block is one line of the text; its layout knows into how many lines it wrapped.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        lines += block.layout()->lineCount();
    return lines;
}

// Long texts are laid out only in part; the lines past that part are counted
// from their lengths, close to what laying out the whole text gives.
TEST(SnippetCardContent, LongLinesCountCloseToTheirFullLayout)
{
    // The phrase is 109 characters long and ends in a space, so its repetitions run on as ordinary
    // words with places to wrap.
    const QString words = QStringLiteral("Summarise the thread below and list every open question "
                                         "with its owner, deadline and the decision it blocks. ");
    // Repeats the phrase once more than the whole number of times it fits, then cuts to the exact
    // length: for 1000 characters 1000 / 109 + 1 = 10 repetitions give 1090, of which 1000 stay.
    const auto line = [&](int length) {
        return words.repeated(length / words.size() + 1).left(length);
    };
    const auto repeatedLines = [&](int count, int length) {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out << line(length);
        return out.join(u'\n');
    };
    struct Case {
        const char* name;
        QString text;
    };
    const Case cases[] = {
        {"13 lines of 1,000 characters", repeatedLines(13, 1000)},
        {"one line of 30,000 characters", line(30000)},
        {"short lines, then long ones", repeatedLines(300, 12) + u'\n' + repeatedLines(6, 3000)},
        {"a long line between short ones",
         QStringLiteral("Hello,\n") + line(12000) + QStringLiteral("\nThanks")},
        {"long lines with a code block", repeatedLines(4, 1500) +
                                             QStringLiteral("\n```python\nprint(1)\n```\n") +
                                             repeatedLines(4, 1500)},
    };
    for (const Case& c : cases) {
        // Two widths, since an error in estimating how many characters fit on a line shows
        // differently in narrow and wide cards.
        for (const double width : {280.0, 560.0}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(int(width)));
            const int full = fullyLaidOutLines(c.text, width);
            const int counted = CardContent::measureVisualLineCount(
                c.text, width, SnippetCardValues::previewFontSize);
            // The tolerance is two lines in total, not a share of the count, so a small error per
            // line that adds up over a long text fails here.
            EXPECT_NEAR(counted, full, 2);
        }
    }
}

// However long a line, a card shows four wrapped lines of it and counts the rest.
TEST(SnippetCardValues, AMegabyteOnOneLineShowsFourLinesAndAMoreLinesCount)
{
    SnippetCardMeasures measures;
    // 210000 times five characters make 1,050,000, without a single line break.
    const Snippet s = withContent(QStringLiteral("word ").repeated(210000));
    ASSERT_GT(s.content.size(), 1'000'000);
    for (const bool expanded : {false, true}) {
        const SnippetCardValues v = SnippetCardValues::make(s, expanded, 600, measures);
        EXPECT_TRUE(v.capped);
        EXPECT_EQ(v.bottomControl, Bottom::moreLines);
        // A floor, not the exact count, which depends on the font: more than 10000 wrapped lines
        // are reached as long as a line holds fewer than about 105 characters.
        EXPECT_GT(v.hiddenLines, 10000);
        // A text without line breaks is still no single-line card once it wraps.
        EXPECT_FALSE(v.singleLine) << "the toolbar stands at the card's top";
    }
}

// Scrolling past a huge card makes its values on the GUI thread: they read
// the text without copying it, and count its lines without splitting it.
TEST(SnippetCardValues, AHugeCardsValuesCountEveryLine)
{
    SnippetCardMeasures measures;
    const Snippet s = withContent(lines(100000, QStringLiteral("line of a long log ")));
    for (const bool expanded : {false, true}) {
        const SnippetCardValues v = SnippetCardValues::make(s, expanded, 0, measures);
        EXPECT_EQ(v.lineCount, 100000);
        EXPECT_EQ(v.nonEmptyCount, 100000);
        // The title is the first line alone, which lines() numbers 1, however many follow.
        EXPECT_EQ(v.dragTitle, QStringLiteral("line of a long log 1"));
    }
}

// Trailing blank lines are left out of the line count, but blank lines between others stay in it.
// In the last case "a", the tab line and "b" count as 3 lines, 2 of them non-empty, and the final
// two spaces are dropped. A text with nothing but blanks still has 1 line, with 0 non-empty.
TEST(SnippetCardValues, LinesOfSpacesAndTabsAreEmptyLines)
{
    SnippetCardMeasures measures;
    struct Case {
        const char* content;
        int lineCount;
        int nonEmptyCount;
    };
    const Case cases[] = {
        {"", 1, 0},
        {" \t\n\t", 1, 0},
        {"a\n \t\n", 1, 1},
        {" a \n\t\nb\n  ", 3, 2},
    };
    for (const Case& c : cases) {
        const SnippetCardValues v =
            SnippetCardValues::make(withContent(QString::fromUtf8(c.content)), false, 0, measures);
        EXPECT_EQ(v.lineCount, c.lineCount) << c.content;
        EXPECT_EQ(v.nonEmptyCount, c.nonEmptyCount) << c.content;
    }
}

// A card shows a dozen lines at most: of a text too long to colour it is
// given the start only, up to a line break where one leaves most of it, and
// holds nothing more of it. A coloured text is given whole.
TEST(SnippetCardValues, ACardIsGivenOnlyTheStartOfATextTooLongToColour)
{
    SnippetCardMeasures measures;
    const qsizetype most = SnippetCardValues::longestPreviewStart;
    const QString line = QStringLiteral("a short line that never wraps, %1 of many");
    QStringList manyLines;
    // The number is padded to five digits, so each line has 44 characters whatever its index. With
    // their breaks, 11000 lines come to 494,999 characters and 90000 to 4,049,999.
    for (int i = 0; i < 90000; ++i)
        manyLines << line.arg(i, 5, 10, QLatin1Char('0'));
    const QString tall = manyLines.join(u'\n');
    const QString wide = QStringLiteral("word ").repeated(800000) + QStringLiteral("end");
    // One character in two UTF-16 units, which a cut by units can split.
    const QString emoji = QStringLiteral("\U0001F600");
    struct Case {
        const char* what;
        QString content;
        bool start;
        // The start's length; none: it ends where a line of the whole ends.
        std::optional<qsizetype> length;
    };
    // The emoji case puts one "x" in front, so the pairs start at odd positions and a cut at the
    // full length would fall inside a pair; the start must then end one unit earlier. In the
    // titled case the only break stands after five characters and would leave almost nothing, so
    // the cut ignores it.
    const Case cases[] = {
        {"a coloured text", manyLines.mid(0, 11000).join(u'\n'), false, std::nullopt},
        {"short lines", tall, true, std::nullopt},
        {"short lines with blank lines between",
         manyLines.mid(0, 40000).join(QStringLiteral("\n\n")), true, std::nullopt},
        {"one line", wide, true, most},
        {"a title, then one long line", QStringLiteral("Title\n") + wide, true, most},
        {"a surrogate pair across the cut", QStringLiteral("x") + emoji.repeated(300000), true,
         most - 1},
    };
    for (const Case& c : cases) {
        const Snippet s = withContent(c.content);
        // Ties the table to the colouring limit: should that limit move, this stops the test
        // before the rows check the wrong branch.
        ASSERT_EQ(c.start, !SyntaxColoring::coloursCode(c.content)) << c.what;
        for (const bool expanded : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (expanded ? ", expanded" : ""));
            const SnippetCardValues v = SnippetCardValues::make(s, expanded, 0, measures);
            // The text the card would show without any cut, blank lines stripped when collapsed,
            // serves as the reference for the start.
            const QString whole = SnippetCardValues::wholePreviewText(s, expanded);
            EXPECT_EQ(whole, expanded ? c.content : DisplayCache::stripBlankLines(c.content));
            EXPECT_EQ(v.previewIsStart, c.start);
            if (!c.start) {
                EXPECT_EQ(v.previewText, whole);
                continue;
            }
            EXPECT_TRUE(whole.startsWith(v.previewText));
            // Qt strings share their buffer until written to. A start that shared the whole text's
            // buffer would keep all of it in memory for as long as the card's values live.
            EXPECT_FALSE(v.previewText.isSharedWith(whole));
            if (c.length) {
                EXPECT_EQ(v.previewText.size(), *c.length);
            } else {
                // A start that ends at a line break holds between half of the limit and the limit.
                // The break itself is the next character of the whole text and is not part of the
                // start.
                EXPECT_LE(v.previewText.size(), most);
                EXPECT_GE(v.previewText.size(), most / 2);
                EXPECT_EQ(whole.at(v.previewText.size()), u'\n');
            }
        }
    }
}

// The measures keep the counts of long texts, not the texts: a list would
// hold a copy of each long card's text for as long as it lives.
TEST(SnippetCardValues, MeasuresHoldNoTextAndTellEqualLengthsApart)
{
    SnippetCardMeasures measures;
    // 3000 lines in 14,999 characters; the second text has the same characters but for spaces in
    // place of the breaks. Both are measured at the same width and font size, so counts remembered
    // by length alone would give the second text the first one's 3000.
    const QString shortLines = QStringLiteral("line\n").repeated(2999) + QStringLiteral("line");
    QString oneLine = shortLines;
    oneLine.replace(u'\n', u' ');
    ASSERT_EQ(shortLines.size(), oneLine.size());
    const int many = measures.visualLineCount(shortLines, 600, 15);
    const int few = measures.visualLineCount(oneLine, 600, 15);
    EXPECT_EQ(many, 3000);
    EXPECT_LT(few, many / 10);
    // A string is detached when nothing else refers to its buffer, so a copy kept inside the
    // measures would show up here.
    EXPECT_TRUE(shortLines.isDetached());
    EXPECT_TRUE(oneLine.isDetached());
    // This constructor copies the characters into a new buffer. The count must therefore follow
    // from what the text says, not from which buffer holds it.
    EXPECT_EQ(measures.visualLineCount(QString(shortLines.data(), shortLines.size()), 600, 15),
              many);
}

// Lines after the laid-out start count once each: with lines that don't
// wrap, the count is the one a full layout gives.
TEST(SnippetCardValues, ALargeSnippetsLinesPastTheLaidOutStartCountOnceEach)
{
    SnippetCardMeasures measures;
    const QString line = QStringLiteral("a short line that never wraps, %1 of many");
    QStringList manyLines;
    for (int i = 0; i < 90000; ++i)
        manyLines << line.arg(i, 5, 10, QLatin1Char('0'));
    const Snippet tall = withContent(manyLines.join(u'\n'));
    // At 600 pixels none of these lines wraps, so the hidden count is simply the 90000 lines less
    // the four shown.
    EXPECT_EQ(SnippetCardValues::make(tall, false, 600, measures).hiddenLines, 90000 - 4);
    // The outer function builds the text for a size and the returned one only makes the values,
    // which keeps the building out of the returned step. Only 90000 lines exist, so a size beyond
    // that would get no longer text.
    EXPECT_TRUE(growth::growsLinearly(
        [&](int n) {
            // The snippet is moved into the returned function because that runs after the outer
            // one has returned; the measures outlive both and are taken by reference.
            return [&measures, s = withContent(manyLines.mid(0, n).join(u'\n'))] {
                SnippetCardValues::make(s, false, 600, measures);
            };
        },
        11250));
}

// The text beside the toolbar must keep at least half the width and also a minimum in pixels. At
// 640 an inset of 320 leaves exactly half and passes, while at 600 it leaves 280 of the 300
// needed. At 330 an inset of 140 leaves 190, more than half, yet the minimum sends the toolbar
// above.
TEST(CardToolbarPlacement, TheToolbarStandsAboveTheTextWhereBesideItWouldSqueezeIt)
{
    struct Case {
        double textWidth;
        int inset;
        bool above;
    };
    const Case cases[] = {
        {0, 320, false},   // no width yet
        {900, 320, false}, // a wide card
        {640, 320, false}, // half the width stays beside it
        {600, 320, true},  // less than half
        {330, 90, false},  // Edit alone, at the narrowest window
        {330, 140, true},  // under minimumTextBeside pixels beside it
        {390, 320, true},
    };
    for (const Case& c : cases) {
        const CardToolbarPlacement p = CardToolbarPlacement::make(c.textWidth, c.inset);
        EXPECT_EQ(p.above, c.above) << c.textWidth << " " << c.inset;
        // Above the text the toolbar takes no width from it, so the inset must fall to 0 or the
        // lines would wrap as if it still stood beside them.
        EXPECT_EQ(p.inset, c.above ? 0 : c.inset) << c.textWidth << " " << c.inset;
    }
}

// The title is the first non-blank line that isn't a fence, trimmed, with a fixed word when there
// is none. It holds at most 72 characters, the ellipsis included: 80 letters become 71 and the
// ellipsis, while 72 stay as they are. Seventy letters and three emoji are 73 characters, so one
// emoji is kept before the ellipsis.
TEST(SnippetCardContent, DragTitle)
{
    const QString emoji = QStringLiteral("\U0001F600");
    struct Case {
        QString content;
        QString title;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("Snippet")},
        {QStringLiteral("\n  \n"), QStringLiteral("Snippet")},
        {QStringLiteral("```bash\nls -la\n```\nmore"), QStringLiteral("ls -la")},
        {QStringLiteral("  Hello  \nworld"), QStringLiteral("Hello")},
        {QString(80, QLatin1Char('x')), QString(71, QLatin1Char('x')) + QStringLiteral("\u2026")},
        {QString(72, QLatin1Char('y')), QString(72, QLatin1Char('y'))},
        // Characters, not UTF-16 units: 72 characters in 74 units stay whole,
        // and a cut keeps each emoji whole.
        {QString(70, QLatin1Char('x')) + emoji.repeated(2),
         QString(70, QLatin1Char('x')) + emoji.repeated(2)},
        {emoji.repeated(80), emoji.repeated(71) + QStringLiteral("\u2026")},
        {QString(70, QLatin1Char('x')) + emoji.repeated(3),
         QString(70, QLatin1Char('x')) + emoji + QStringLiteral("\u2026")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CardContent::dragTitle(withContent(c.content)), c.title)
            << c.content.toStdString();
}

// The token is matched regardless of case, with spaces or an argument, but not as the beginning of
// a longer name. A token inside a code fence is on the card and counts; one in a hidden or
// description block is not on it and doesn't.
TEST(SnippetCardContent, CounterResetIsOfferedForNumberTokensOnTheCard)
{
    struct Case {
        QString content;
        bool offered;
    };
    const Case cases[] = {
        {QStringLiteral("Ticket {{number}}"), true},
        {QStringLiteral("{{ NUMBER }}"), true},
        {QStringLiteral("{{number(3)}}"), true},
        {QStringLiteral("{{numbered}}"), false},
        {QStringLiteral("```\n{{number}}\n```"), true},
        {QStringLiteral(":::hide\n{{number}}\n:::\nx"), false},
        {QStringLiteral(":::description\n{{number}}\n:::\nx"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CardContent::offersCounterReset(withContent(c.content)), c.offered)
            << c.content.toStdString();

    MemoryPreferences prefs;
    const Snippet s = withContent(QStringLiteral("{{number}}"));
    const QString key = ExpansionSources::snippetNumberKey(s.id);
    prefs.setValue(key, 7);
    CardContent::resetNumberCounter(prefs, s.id);
    // Resetting removes the stored value instead of writing 0, so the snippet leaves nothing
    // behind in the preferences.
    EXPECT_FALSE(prefs.contains(key));
    // The prefix is pinned because counters are stored under it: with another one, numbers already
    // saved would no longer be found.
    EXPECT_TRUE(key.startsWith(QStringLiteral("Quillory.systemVariable.snippetNumberSequence.")));
}

TEST(SnippetCardContent, FeedbackAndHintFollowTheTarget)
{
    Snippet plain = withContent(QStringLiteral("x"));
    // The variants build on one another, so the app below is a terminal snippet with an app run
    // added and differs from it in nothing else.
    Snippet cursor = plain;
    cursor.launchTarget = LaunchTarget::cursor;
    Snippet terminal = plain;
    terminal.launchTarget = LaunchTarget::terminal;
    Snippet app = terminal;
    app.appRun = AppRun{QStringLiteral("~/site"), 5173, std::nullopt};

    struct Case {
        Snippet snippet;
        std::optional<int> port;
        QSet<int> running;
        QString feedback;
        QString hint;
    };
    const Case cases[] = {
        {plain,
         {},
         {},
         QStringLiteral("Copied to clipboard"),
         QStringLiteral("Copies snippet content to clipboard")},
        {cursor,
         {},
         {},
         QStringLiteral("Launched in Cursor"),
         QStringLiteral("Launches the snippet in Cursor")},
        {terminal,
         {},
         {},
         QStringLiteral("Launched in Terminal"),
         QStringLiteral("Launches the snippet in Terminal")},
        {app,
         {},
         {},
         QStringLiteral("Started in Terminal"),
         QStringLiteral("Starts the app in Terminal")},
        {app,
         5173,
         {},
         QStringLiteral("Started in Terminal"),
         QStringLiteral("Starts the app in Terminal")},
        {app,
         5173,
         {5173},
         QStringLiteral("Started in Terminal"),
         QStringLiteral("Opens the running app in your browser")},
    };
    // The feedback depends on the snippet alone and reads the same whether the app runs or not.
    // The hint also looks at the port: only when 5173 is among the running ports does it speak of
    // opening the app instead of starting it.
    for (const Case& c : cases) {
        EXPECT_EQ(CardContent::feedback(c.snippet).text, c.feedback);
        EXPECT_EQ(CardContent::accessibilityHint(c.snippet, c.port, c.running), c.hint);
    }
    // Only 1 takes the singular; 0 is worded like the larger numbers.
    EXPECT_EQ(CardContent::moreLinesText(1), QStringLiteral("View 1 more line"));
    EXPECT_EQ(CardContent::moreLinesText(0), QStringLiteral("View 0 more lines"));
    EXPECT_EQ(CardContent::moreLinesText(12), QStringLiteral("View 12 more lines"));
}

TEST(AppRunControls, StatesTitlesAndHelp)
{
    using Kind = AppRunControls::Item::Kind;
    Snippet app = withContent(QStringLiteral("npm run dev -- --port {{ PORT }}"));
    app.launchTarget = LaunchTarget::terminal;
    app.appRun = AppRun{QStringLiteral("~/site"), 5173, std::nullopt};

    // With a port that isn't among the running ones, the controls shrink to a single start button
    // that names the port.
    const QList<AppRunControls::Item> stopped = AppRunControls::items(app, 5173, {});
    ASSERT_EQ(stopped.size(), 1);
    EXPECT_EQ(stopped[0].title, QStringLiteral("Start: 5173"));
    EXPECT_EQ(stopped[0].help,
              QStringLiteral("Start in ~/site, on the next free port if this one is busy"));
    EXPECT_EQ(stopped[0].accessibleName, QStringLiteral("Start on port 5173"));

    const QList<AppRunControls::Item> running = AppRunControls::items(app, 5173, {5173});
    QList<Kind> kinds;
    for (const auto& item : running)
        kinds << item.kind;
    EXPECT_EQ(kinds,
              (QList<Kind>{Kind::status, Kind::divider, Kind::stop, Kind::divider, Kind::open}));
    // The dividers take up indexes 1 and 3, so the status, stop and open controls are read at 0, 2
    // and 4.
    EXPECT_EQ(running[0].title, QStringLiteral("Running: 5173"));
    EXPECT_EQ(running[0].help,
              QStringLiteral("Something answers on port 5173. Started from ~/site."));
    EXPECT_EQ(running[2].help, QStringLiteral("Stops what runs on this app\u2019s port"));
    EXPECT_EQ(running[4].help, QStringLiteral("Open localhost:5173 in your browser"));

    Snippet portless = withContent(QStringLiteral("make serve"));
    portless.launchTarget = LaunchTarget::terminal;
    // The stop command has spaces before it and a break after it, which the help text must not
    // show.
    portless.appRun =
        AppRun{QStringLiteral("~/srv"), std::nullopt, QStringLiteral("  make stop\n")};
    const QList<AppRunControls::Item> noPort = AppRunControls::items(portless, std::nullopt, {});
    // Without a port, start and stop are offered together, since no running port can decide
    // between them.
    ASSERT_EQ(noPort.size(), 3);
    EXPECT_EQ(noPort[0].title, QStringLiteral("Start"));
    EXPECT_EQ(noPort[0].help, QStringLiteral("Start in ~/srv"));
    EXPECT_EQ(noPort[2].help, QStringLiteral("Runs make stop"));
}

// A card without a target gets its toolbar on hover only, while one with a target or an app has it
// at rest too. The menu depends on the snippet and on whether its app runs, not on hover or
// feedback.
TEST(SnippetCardPresentation, ToolbarAndMenuFollowTargetHoverAndFeedback)
{
    SnippetCardMeasures measures;
    Snippet plain = withContent(QStringLiteral("Ticket {{number}}"));
    Snippet claude = withContent(QStringLiteral("say hi"));
    claude.launchTarget = LaunchTarget::claude;
    claude.needsReview = true;
    Snippet app = withContent(QStringLiteral("npm run dev"));
    app.launchTarget = LaunchTarget::terminal;
    app.appRun = AppRun{QStringLiteral("~/site"), std::nullopt, std::nullopt};

    struct Case {
        const char* name;
        Snippet snippet;
        SnippetCardState state;
        bool toolbar;
        bool edit;
        bool badge;
        bool chip;
        int appControls; // buttons and status, dividers not counted
        QStringList menu;
    };
    const QStringList plainMenu{QStringLiteral("Edit"), QStringLiteral("Reset counter to 0"),
                                QStringLiteral("Move to Bin")};
    const QStringList appMenu{QStringLiteral("Edit"), QStringLiteral("Start"),
                              QStringLiteral("Stop"), QStringLiteral("Move to Bin")};
    SnippetCardState hovered;
    hovered.hovered = true;
    // Copied on top of hovered: the feedback must win and take the toolbar away although the
    // pointer is still over the card.
    SnippetCardState copied = hovered;
    copied.copied = true;
    SnippetCardState running;
    // The port is set in the state while the snippet's own app run has none, so this also checks
    // that the controls go by the state. Status, stop and open then make the three controls
    // counted.
    running.port = 5173;
    running.running = true;
    const Case cases[] = {
        {"no target", plain, {}, false, false, false, false, 0, plainMenu},
        {"no target, hovered", plain, hovered, true, true, false, false, 0, plainMenu},
        {"target, not reviewed",
         claude,
         {},
         true,
         false,
         true,
         true,
         0,
         {QStringLiteral("Edit"), QStringLiteral("Move to Bin")}},
        {"copied",
         claude,
         copied,
         false,
         false,
         false,
         false,
         0,
         {QStringLiteral("Edit"), QStringLiteral("Move to Bin")}},
        {"app, no port", app, {}, true, false, false, false, 2, appMenu},
        {"app, running",
         app,
         running,
         true,
         false,
         false,
         false,
         3,
         {QStringLiteral("Edit"), QStringLiteral("Start"), QStringLiteral("Stop"),
          QStringLiteral("Open in Browser"), QStringLiteral("Move to Bin")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SnippetCardPresentation p = SnippetCardPresentation::make(
            c.snippet, SnippetCardValues::make(c.snippet, false, 0, measures), c.state);
        ASSERT_EQ(p.toolbar.has_value(), c.toolbar);
        EXPECT_EQ(p.feedbackShown, c.state.copied);
        if (p.toolbar) {
            EXPECT_EQ(p.toolbar->edit, c.edit);
            EXPECT_EQ(p.toolbar->reviewBadge, c.badge);
            EXPECT_EQ(p.toolbar->launchChip.has_value(), c.chip);
            EXPECT_EQ(std::count_if(p.toolbar->appRun.begin(), p.toolbar->appRun.end(),
                                    [](const AppRunControls::Item& item) {
                                        return item.kind != AppRunControls::Item::Kind::divider;
                                    }),
                      c.appControls);
        }
        QStringList menu;
        for (const SnippetCardPresentation::MenuItem& item : p.menu) {
            // Separators carry no title to compare and are left out of the expected lists.
            if (!item.separator)
                menu << item.title;
        }
        EXPECT_EQ(menu, c.menu);
        // The last entry is the destructive one in every case, whatever the entries before it.
        EXPECT_TRUE(p.menu.last().destructive);
        EXPECT_EQ(p.menu.last().action, SnippetCardAction::moveToBin);
    }
}

TEST(SnippetCardButtonStyle, LooksByStateAndScheme)
{
    const QColor accent(0, 122, 255);
    // Alpha as a rounded percentage, because the stored value is quantised and would not compare
    // equal to a decimal such as 0.06.
    auto alpha = [](const QColor& c) { return qRound(c.alphaF() * 100); };
    struct Case {
        SnippetCardButtonStyle style;
        bool buttonPressed;
        ColorScheme scheme;
        double wash;
        int borderAlpha;
        int shadowAlpha;
        double shadowRadius;
        double offset;
    };
    // The styles are filled by position, so reordering their flags would change what a row tests.
    // A press, through the fourth flag or through the button itself, takes the shadow to 0 and
    // moves the content by 1; the fifth flag cancels that. The dark scheme needs stronger values:
    // at rest the border is 10 percent against 6, the shadow 35 against 8.
    const Case cases[] = {
        {{}, false, ColorScheme::Light, 0, 6, 8, 2, 0},
        {{}, false, ColorScheme::Dark, 0, 10, 35, 2, 0},
        {{true}, false, ColorScheme::Dark, 0.08, 16, 50, 3, 0},
        {{false, true}, false, ColorScheme::Light, 0.03, 10, 12, 3, 0},
        {{false, false, false, true}, false, ColorScheme::Light, 0.06, 6, 0, 0, 1},
        {{true}, true, ColorScheme::Dark, 0.12, 16, 0, 0, 1},
        // A suppressed press keeps the hovered look and position.
        {{true, false, false, true, true}, true, ColorScheme::Light, 0.03, 10, 12, 3, 0},
        {{false, false, true}, false, ColorScheme::Light, 0, 50, 8, 2, 0},
    };
    for (const Case& c : cases) {
        const SnippetCardButtonStyle::Look look = c.style.look(c.buttonPressed, c.scheme, accent);
        EXPECT_DOUBLE_EQ(look.washOpacity, c.wash);
        EXPECT_EQ(alpha(look.border), c.borderAlpha);
        EXPECT_EQ(alpha(look.shadow), c.shadowAlpha);
        EXPECT_DOUBLE_EQ(look.shadowRadius, c.shadowRadius);
        EXPECT_DOUBLE_EQ(look.contentOffset, c.offset);
        EXPECT_EQ(look.selectedFill, c.style.isSelected);
    }
    SnippetCardButtonStyle selected;
    selected.isSelected = true;
    // rgb() leaves the alpha out, so this compares the colour alone and the half-transparent
    // border still matches the opaque accent.
    EXPECT_EQ(selected.look(false, ColorScheme::Light, accent).border.rgb(), accent.rgb());
}

} // namespace

// The parts keep a fixed order: edit, review badge, then the launch chip, which itself holds copy,
// a divider and the target menu. The app controls form one single part, dividers included, so the
// open button is found at index 2.
TEST(SnippetCardPresentation, TheToolbarIsLaidOutControlByControlAndChangesAsItSays)
{
    using P = SnippetCardPresentation;
    using Kind = P::Control::Kind;
    P::Toolbar launch;
    launch.edit = true;
    launch.reviewBadge = true;
    launch.launchChip = P::LaunchChip{QStringLiteral("Launch in Claude"), LaunchTarget::claude};
    const QList<P::Part> parts = P::toolbarParts(launch);
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0].kind, P::Part::Kind::editChip);
    EXPECT_EQ(parts[0].controls.first().action, SnippetCardAction::edit);
    EXPECT_EQ(parts[1].kind, P::Part::Kind::reviewBadge);
    ASSERT_EQ(parts[2].controls.size(), 3);
    EXPECT_EQ(parts[2].controls[0].action, SnippetCardAction::copy);
    EXPECT_EQ(parts[2].controls[1].kind, Kind::divider);
    EXPECT_EQ(parts[2].controls[2].kind, Kind::targetMenu);
    EXPECT_EQ(parts[2].controls[2].current, LaunchTarget::claude);

    P::Toolbar app;
    app.appRun = {{AppRunControls::Item::Kind::start, QStringLiteral("Start")},
                  {AppRunControls::Item::Kind::divider},
                  {AppRunControls::Item::Kind::open}};
    const QList<P::Part> appParts = P::toolbarParts(app);
    ASSERT_EQ(appParts.size(), 1);
    EXPECT_EQ(appParts[0].controls[0].action, SnippetCardAction::startApp);
    EXPECT_EQ(appParts[0].controls[2].kind, Kind::iconButton);
    EXPECT_EQ(appParts[0].controls[2].action, SnippetCardAction::openApp);

    // Still has the badge and the launch chip; the edit button is its only difference, as between
    // a card at rest and under the pointer.
    P::Toolbar chipOnly = launch;
    chipOnly.edit = false;
    const struct {
        const char* name;
        std::optional<P::Toolbar> shown, wanted;
        bool coloursChanged;
        // The four flags are given by position. Across the rows the first is set when anything
        // visible changes, the second when the toolbar goes, the third when it appears, and the
        // fourth when edit joins a toolbar already shown. A colour change without a toolbar on
        // either side sets none.
        P::ToolbarChange change;
    } cases[] = {
        {"nothing either side", {}, {}, true, {}},
        {"the same toolbar", launch, launch, false, {}},
        {"the same toolbar in a new scheme", launch, launch, true, {true, false, false, false}},
        {"a toolbar appears", {}, launch, false, {true, false, true, false}},
        {"the toolbar goes", launch, {}, false, {true, true, false, false}},
        {"hovering a card with a chip", chipOnly, launch, false, {true, false, false, true}},
        {"leaving it", launch, chipOnly, false, {true, false, false, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(P::toolbarChange(c.shown, c.wanted, c.coloursChanged), c.change) << c.name;
}

// Whether a card colours its code is the whole snippet's to decide, hidden
// blocks included, as in the editor and the read view: the card's own text
// may be short.
TEST(SnippetCardValues, TheWholeSnippetDecidesWhetherTheCardColoursItsCode)
{
    SnippetCardMeasures measures;
    const QString code = QStringLiteral("```python\nx = 1\n```\n");
    const auto hidden = [](qsizetype size) {
        return QStringLiteral(":::hide\n") + QString(size, u'h') + QStringLiteral("\n:::");
    };
    // The length of a hidden block with an empty body, 12 characters for its two marker lines and
    // their breaks. Taking it and the 20 characters of code off the limit makes the second case
    // exactly as long as the limit and the third one character longer.
    const qsizetype fence = hidden(0).size();
    const struct {
        const char* what;
        QString content;
        bool coloured;
    } cases[] = {
        {"code alone", code, true},
        {"a hidden block up to the limit",
         code + hidden(SyntaxColoring::longestColoredText - code.size() - fence), true},
        {"a hidden block past the limit",
         code + hidden(SyntaxColoring::longestColoredText - code.size() - fence + 1), false},
    };
    for (const auto& c : cases) {
        // The card's own text must be no longer than the code, or its length could decide the
        // colouring and the hidden block would prove nothing.
        ASSERT_LT(StaticBlock::cardText(c.content).size(), code.size() + 1) << c.what;
        EXPECT_EQ(SnippetCardValues::make(withContent(c.content), false, 0, measures).codeColoured,
                  c.coloured)
            << c.what;
    }
}
