// The editor's highlighter on a bare document: its rendering follows every
// kind of edit the document reports, and a new rendering formats again only
// the lines whose colours it changed, leaving runs in the document's own
// style unformatted.
#include "editor/EditorHighlighter.h"
#include "EditorTestPrinters.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>

namespace {

const DisplayColor red = DisplayColor::srgb(1, 0, 0);

// The text goes in before the highlighter exists, so each test starts with a highlighter that
// meets an already filled document, and only later edits reach it as changes.
struct Fixture {
    QTextDocument document;
    EditorHighlighter* highlighter;

    explicit Fixture(const QString& text)
    {
        document.setPlainText(text);
        // As in a text view: the document reports its changes to a layout.
        document.documentLayout();
        highlighter = new EditorHighlighter(&document);
    }

    // Positions count one for each line break. The cursor is anchored at from and ends at to; with
    // both equal nothing is selected and insertText only inserts, otherwise insertText replaces
    // the selected text.
    QTextCursor select(int from, int to)
    {
        QTextCursor cursor(&document);
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        return cursor;
    }
};

TEST(EditorHighlighterTest, TheRenderingFollowsEveryKindOfEdit)
{
    // Thirteen positions long: "one" covers 0 to 3, "two" 4 to 7 and "three" 8 to 13. The numbers
    // in the cases below depend on this text.
    const QString start = QStringLiteral("one\ntwo\nthree");
    struct Case {
        const char* name;
        std::function<void(Fixture&)> edit;
    };
    const std::vector<Case> cases{
        {"typed at the start", [](Fixture& f) { f.select(0, 0).insertText("x"); }},
        {"typed at the end", [](Fixture& f) { f.select(13, 13).insertText("x"); }},
        {"the same letter typed after itself", [](Fixture& f) { f.select(2, 2).insertText("e"); }},
        {"lines pasted", [](Fixture& f) { f.select(5, 5).insertText("a\nb\n"); }},
        {"a line break", [](Fixture& f) { f.select(5, 5).insertBlock(); }},
        {"no-break space", [](Fixture& f) { f.select(1, 1).insertText(QString(QChar(0xA0))); }},
        {"deleted across lines", [](Fixture& f) { f.select(2, 9).removeSelectedText(); }},
        {"selection replaced by the same text",
         [](Fixture& f) { f.select(4, 7).insertText("two"); }},
        {"everything replaced", [](Fixture& f) { f.select(0, 13).insertText("new\ntext"); }},
        {"everything deleted", [](Fixture& f) { f.select(0, 13).removeSelectedText(); }},
        {"a new text", [](Fixture& f) { f.document.setPlainText("other\nlines"); }},
        {"cleared", [](Fixture& f) { f.document.clear(); }},
        {"one edit block, then undone",
         [](Fixture& f) {
             // Replacing "one" with "1" gives "1\ntwo\nthree", where position 8 lies after "th",
             // so the second insertion splits the last line. The edit block joins both changes
             // into one undo step, and the single undo must bring back the starting text.
             QTextCursor cursor = f.select(0, 3);
             cursor.beginEditBlock();
             cursor.insertText("1");
             cursor.setPosition(8);
             cursor.insertText("\nlast");
             cursor.endEditBlock();
             f.document.undo();
         }},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case keeps the positions valid, since every edit assumes the
        // untouched starting text.
        Fixture f(start);
        c.edit(f);
        EXPECT_EQ(f.highlighter->text(), EditorHighlighter::plainText(&f.document)) << c.name;
        // characterCount includes the separator that ends the last block, hence the minus one. A
        // cleared document still counts 1, so its coloring must have length 0.
        EXPECT_EQ(f.highlighter->coloring().length(), f.document.characterCount() - 1) << c.name;
    }
}

TEST(EditorHighlighterTest, ANewRenderingFormatsOnlyTheLinesItChanged)
{
    QStringList lines;
    for (int i = 0; i < 2000; ++i)
        lines << QStringLiteral("line %1").arg(i);
    Fixture f(lines.join(u'\n'));
    TextStyle plain;
    plain.foreground = DisplayColor::srgb(0.5, 0.5, 0.5);
    // Built from the highlighter's own text, because a rendering of any other text is turned down,
    // as the last check shows.
    StyledText rendering(f.highlighter->text(), plain);
    ASSERT_TRUE(f.highlighter->setColoring(rendering));

    // Line 1000 turns red: it alone is formatted again, in red.
    const QTextBlock line = f.document.findBlockByNumber(1000);
    rendering.setForeground({line.position(), line.length() - 1}, red);
    // The counter runs on from the first rendering, so only differences from this value say what
    // the later calls formatted.
    const qint64 before = f.highlighter->formattedLineCount();
    ASSERT_TRUE(f.highlighter->setColoring(rendering));
    EXPECT_EQ(f.highlighter->formattedLineCount() - before, 1);
    const QList<QTextLayout::FormatRange> formats = line.layout()->formats();
    ASSERT_FALSE(formats.isEmpty());
    EXPECT_EQ(formats.first().format.foreground().color(), red.toQColor());

    // The same rendering again formats nothing; one for another text is refused.
    ASSERT_TRUE(f.highlighter->setColoring(rendering));
    // Measured from the same starting value, so a total still at 1 means the repeated rendering
    // added nothing.
    EXPECT_EQ(f.highlighter->formattedLineCount() - before, 1);
    EXPECT_FALSE(f.highlighter->setColoring(StyledText(QStringLiteral("other"), plain)));
}

TEST(EditorHighlighterTest, RunsInThePlainStyleGetNoFormat)
{
    Fixture f(QStringLiteral("plain words\nsome red words"));
    TextStyle plain;
    plain.foreground = DisplayColor::srgb(0.5, 0.5, 0.5);
    f.highlighter->setPlainStyle(plain);
    // Prose differs from the plain style only in being prose, which draws
    // the same.
    TextStyle prose = plain;
    prose.isProse = true;
    StyledText rendering(f.highlighter->text(), prose);
    // The first line's 11 characters and its break put the second line at 12, and "some " takes
    // five more, so 17 is where "red" begins.
    rendering.setForeground({17, 3}, red);
    ASSERT_TRUE(f.highlighter->setColoring(rendering));

    EXPECT_TRUE(f.document.firstBlock().layout()->formats().isEmpty());
    const QList<QTextLayout::FormatRange> formats = f.document.lastBlock().layout()->formats();
    // One range means that "some " and " words" on either side got no format. Its start is
    // relative to the block: 17 - 12 = 5.
    ASSERT_EQ(formats.size(), 1);
    EXPECT_EQ(formats.first().start, 5);
    EXPECT_EQ(formats.first().length, 3);
    EXPECT_EQ(formats.first().format.foreground().color(), red.toQColor());
}

} // namespace
