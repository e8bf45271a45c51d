#include "library/FlatSnippet.h"

#include "library/SnippetSearchIndex.h"
#include "support/LibraryFixtures.h"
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
