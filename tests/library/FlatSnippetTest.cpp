#include "library/FlatSnippet.h"

#include "library/SnippetSearchIndex.h"
#include "support/LibraryFixtures.h"
#include "text/LineJoin.h"
#include "text/TextUtil.h"

#include <gtest/gtest.h>

using namespace fixtures;

TEST(FlatSnippetTest, CollapsedTextAndTitle)
{
    const QString sixty = QString(60, u'x');
    struct Case {
        const char* label;
        QString content;
        QString collapsed;
        QString title;
    };
    const Case cases[] = {
        {"empty", "", "Empty snippet", "Empty snippet"},
        {"only whitespace and breaks", " \n\t\r\n\u2028 ", "Empty snippet", "Empty snippet"},
        {"indent survives the join", "one\n\n  two  ", "one   two", "one   two"},
        {"every break kind", "a\u000bb\u000cc\r\nd\u0085e\u2029f", "a b c d e f", "a b c d e f"},
        {"inner spaces kept", "two  spaces", "two  spaces", "two  spaces"},
        {"fence lines go", "```bash\nls -la\n```", "ls -la", "ls -la"},
        {"exactly sixty", sixty, sixty, sixty},
        {"sixty-one", sixty + "y", sixty + "y", sixty + QChar(0x2026)},
        {"characters, not code units", QString(59, u'x') + "\U0001F600\U0001F600",
         QString(59, u'x') + "\U0001F600\U0001F600",
         QString(59, u'x') + "\U0001F600" + QChar(0x2026)},
        {"a combining mark stays with its letter", QString(59, u'x') + "e\u0301y",
         QString(59, u'x') + "e\u0301y", QString(59, u'x') + "e\u0301" + QChar(0x2026)},
    };
    for (const Case& c : cases) {
        const FlatSnippet flat(snippet(c.content), QUuid::createUuid(), "L");
        EXPECT_EQ(flat.collapsedText(), c.collapsed) << c.label;
        EXPECT_EQ(flat.title(), c.title) << c.label;
    }
}

TEST(FlatSnippetTest, DerivedTextsFollowContentChangesOfCopies)
{
    FlatSnippet original(snippet("first"), QUuid::createUuid(), "L");
    EXPECT_EQ(original.collapsedText(), QStringLiteral("first"));
    FlatSnippet copy = original;
    copy.snippet.content = QStringLiteral("second");
    EXPECT_EQ(copy.collapsedText(), QStringLiteral("second"));
    EXPECT_EQ(original.collapsedText(), QStringLiteral("first"));
    EXPECT_NE(copy, original);

    // Texts made for other content are not taken over.
    FlatSnippet refreshed(snippet("Third\n```\ncode\n```"), QUuid::createUuid(), "L");
    refreshed.adoptDerivedTexts(original);
    EXPECT_EQ(refreshed.collapsedText(), QStringLiteral("Third code"));
}

// The title and the search's texts of a long text in a script without
// spaces take their characters from its start: the search for characters
// reads a few thousand units, not the million the text holds.
TEST(FlatSnippetTest, TitlesOfALongTextReadOnlyItsStart)
{
    const QString text = longThaiLines();
    const FlatSnippet flat(snippet(text), QUuid::createUuid(), "L");
    const QString collapsed = flat.collapsedText();
    const quint64 before = text::characterUnitsRead();

    const QString title = flat.title();
    EXPECT_TRUE(title.endsWith(QChar(0x2026)));
    EXPECT_TRUE(collapsed.startsWith(title.chopped(1)));
    EXPECT_EQ(text::characterCount(title.chopped(1)), 60);
    const QString display = FlatSnippet::searchTexts(text).display;
    EXPECT_TRUE(collapsed.startsWith(display));
    EXPECT_EQ(text::characterCount(display), FlatSnippet::SearchTexts::displayLength);
    const SnippetSearchIndex index(FlatSnippetList(QList<FlatSnippet>{flat}));
    EXPECT_EQ(index.size(), 1);

    EXPECT_LT(text::characterUnitsRead() - before, 10'000u);
}

// The search's display text is the first characters of the card text's
// lines joined, however far into the text they reach: past runs of line
// breaks and of spaces longer than the start first read, past a character
// of many units, with a surrogate pair, a CR LF or an emoji and its
// modifier at every place the start read may end.
TEST(FlatSnippetTest, DisplayIsTheStartOfTheJoinedLines)
{
    const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD");
    const struct {
        const char* name;
        QString head;
        QString piece;
    } shapes[] = {
        {"line breaks", QString(70, u'a'), QStringLiteral("\n\n\r\nb")},
        {"spaces before a break", QStringLiteral("a"), QStringLiteral("  \n c")},
        {"emoji with a modifier", QString(70, u'a') + QString(250, u'\n'), thumb},
        // The 80th character ends, at some shift, where the start first read
        // ends: before its combining mark, or inside its modifier's pair.
        {"a mark at the end of the start read", QString(250, u'\n') + QString(79, u'a'),
         QStringLiteral("e\u0301")},
        {"a modifier at the end of the start read", QString(250, u'\n') + QString(79, u'a'), thumb},
        {"CR LF runs", QString(75, u'a'), QStringLiteral("\r\n")},
        {"a long character", QStringLiteral("x"), QStringLiteral("e") + QString(500, QChar(0x301))},
        {"Thai lines", QString(), fixtures::longThaiLines().left(41)},
        {"short", QStringLiteral("one\ntwo"), QString()},
        {"only breaks", QString(), QStringLiteral("\n \r\n")},
    };
    for (const auto& [name, head, piece] : shapes) {
        for (int shift = 0; shift < 12; ++shift) {
            const QString text = QString(shift, u'\n') + head +
                                 piece.repeated(piece.isEmpty() ? 0 : 400 / piece.size() + 40);
            const QString joined = LineJoin::joinedLines(text);
            const QString expected =
                joined.isEmpty()
                    ? QStringLiteral("Empty snippet")
                    : text::leftCharacters(joined, FlatSnippet::SearchTexts::displayLength);
            EXPECT_EQ(FlatSnippet::searchTexts(text).display, expected) << name << ", " << shift;
        }
    }
}
