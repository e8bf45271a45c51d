/*
 * Checks StyledText in two ways: its run list is compared with a plain per-character model through
 * a long series of pseudo-random edits, and the QTextDocument it fills is compared block by block.
 * The first test applies the same edit to the text and to a string plus a vector of styles, then
 * compares them after each step. The second fills one document in one go and another under a line
 * limit, and expects equal shapes from both.
 */
#include "ColorTestSupport.h"

#include "editor/StyledText.h"

#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// A per-character model of a styled text, checked against StyledText's runs.
void expectSameAsModel(const StyledText& text, const QString& chars,
                       const std::vector<TextStyle>& styles)
{
    ASSERT_EQ(text.text(), chars);
    qsizetype covered = 0;
    for (size_t r = 0; r < text.runs().size(); ++r) {
        const StyledText::Run& run = text.runs()[r];
        // Each run has to begin where the previous one ended, so a gap or an overlap between runs
        // fails here.
        ASSERT_EQ(run.start, covered);
        ASSERT_GT(run.length, 0);
        if (r > 0) {
            ASSERT_FALSE(text.runs()[r - 1].style == run.style) << "runs not merged";
        }
        for (qsizetype i = run.start; i < run.end(); ++i)
            ASSERT_EQ(styles[size_t(i)], run.style) << i;
        covered = run.end();
    }
    // Catches a tail without a run. An empty text passes with no runs, as both sides are then 0.
    ASSERT_EQ(covered, chars.size());
}

} // namespace

TEST(StyledTextTest, EditsKeepRunsContiguousAndMerged)
{
    // The fixed seed makes the edits the same on each run, so a failing step number can be
    // reproduced.
    QRandomGenerator random(7);
    TextStyle base;
    StyledText text(QString(40, u'a'), base);
    QString chars(40, u'a');
    std::vector<TextStyle> styles(40, base);
    for (int step = 0; step < 400; ++step) {
        // The upper bound is exclusive, so `at` may equal the size. The range is then empty at the
        // end of the text, and ranges running past the end are passed to StyledText uncut.
        const qsizetype at = random.bounded(int(chars.size() + 1));
        const qsizetype length = random.bounded(8);
        TextStyle style;
        // With three possible colours, neighbouring edits often match, which exercises the merging
        // of runs.
        style.foreground = DisplayColor::p3(random.bounded(3), 0, 0);
        if (step % 5 == 4) {
            // The vector's erase must stay within bounds, so the model trims the range that
            // StyledText receives whole.
            const qsizetype cut = std::min(length, chars.size() - at);
            const QString inserted(random.bounded(4), u'b');
            text.replace({at, length}, inserted, style);
            chars.replace(at, cut, inserted);
            styles.erase(styles.begin() + at, styles.begin() + at + cut);
            styles.insert(styles.begin() + at, inserted.size(), style);
        } else {
            text.setForeground({at, length}, *style.foreground);
            for (qsizetype i = at; i < std::min(at + length, chars.size()); ++i)
                styles[size_t(i)].foreground = style.foreground;
        }
        SCOPED_TRACE(step);
        expectSameAsModel(text, chars, styles);
        // A failed ASSERT returns from the helper alone, so the loop has to stop itself.
        if (HasFatalFailure())
            return;
    }
}

namespace {

// Every block of `document`: its text, its paragraph format and, per
// fragment, the text and its character format.
struct BlockShape {
    QString text;
    QTextBlockFormat format;
    QList<std::pair<QString, QTextCharFormat>> fragments;
    bool operator==(const BlockShape&) const = default;
};

QList<BlockShape> shapeOf(const QTextDocument& document)
{
    QList<BlockShape> shape;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        BlockShape b{block.text(), block.blockFormat(), {}};
        for (auto it = block.begin(); !it.atEnd(); ++it)
            b.fragments.append({it.fragment().text(), it.fragment().charFormat()});
        shape.append(b);
    }
    return shape;
}

} // namespace

// A filled document has a block for every line, each with the paragraph
// format, and each run's format on its characters, whether a run of many
// lines goes in at once or line by line (as under a line limit that is not
// reached).
TEST(StyledTextTest, FillingMakesABlockOfEveryLineWithEachRunsFormat)
{
    TextStyle plain;
    TextStyle bold = plain;
    bold.font.bold = true;
    bold.foreground = DisplayColor::hex(0x336699);
    struct Case {
        const char* what;
        std::vector<std::pair<QString, TextStyle>> runs;
        int blocks;
    };
    // A run boundary is not a block boundary: the second case reads a, bc, d, e. In the third, \r
    // and \n each break a line, so \r\n leaves an empty block: a, empty, b, c.
    const Case cases[] = {
        {"one run of lines", {{QStringLiteral("one\ntwo\n\nfour"), plain}}, 4},
        {"runs across lines",
         {{QStringLiteral("a\nb"), plain},
          {QStringLiteral("c\nd\n"), bold},
          {QStringLiteral("e"), plain}},
         4},
        {"a carriage return", {{QStringLiteral("a\r\nb\rc"), plain}}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StyledText text;
        for (const auto& [piece, style] : c.runs)
            text.append(piece, style);
        text.lineSpacing = 7;
        QTextDocument whole;
        QTextDocument byLine;
        EXPECT_FALSE(text.fill(&whole));
        // The limit of 100 lies far above the four lines of any case, so the result is false here
        // too.
        EXPECT_FALSE(text.fill(&byLine, 100));
        EXPECT_EQ(whole.blockCount(), c.blocks);
        EXPECT_EQ(shapeOf(whole), shapeOf(byLine));
        for (QTextBlock block = whole.begin(); block.isValid(); block = block.next())
            EXPECT_EQ(block.blockFormat().lineHeight(), 7);
    }
}
