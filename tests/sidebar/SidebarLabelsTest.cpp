// Counted labels of the sidebar and the Bin, and Bin snippet titles.
#include "sidebar/SidebarLabels.h"

#include "support/LibraryFixtures.h"
#include "text/TextUtil.h"

#include <gtest/gtest.h>

TEST(SidebarLabels, CountedTexts)
{
    using namespace SidebarLabels;
    // The first argument overrides the counts: 3 and 5 do not appear in the label.
    EXPECT_EQ(moveToBinLabel(true, 3, 5), "Move to Bin");
    EXPECT_EQ(moveToBinLabel(false, 0, 2), "Move 2 lists to Bin");
    // Each count picks its own singular or plural, and a count of zero leaves its part out, as
    // with the 0 folders above.
    EXPECT_EQ(moveToBinLabel(false, 1, 4), "Move 1 folder, 4 lists to Bin");
    EXPECT_EQ(moveToBinLabel(false, 2, 1), "Move 2 folders, 1 list to Bin");
    EXPECT_EQ(countedFolderListParts(1, 0), "1 folder");
    EXPECT_EQ(countedFolderListParts(0, 0), "");
    EXPECT_EQ(restoreItemsText(3), "Restore 3 items");
    EXPECT_EQ(restoreItemsText(1), "Restore 1 item");
    // Zero is written out here and takes the plural, unlike in countedFolderListParts, where two
    // zeros give an empty text.
    EXPECT_EQ(restoreItemsText(0), "Restore 0 items");
    EXPECT_EQ(deleteItemsText(1), "Delete 1 item permanently");
    EXPECT_EQ(deleteItemsText(0), "Delete 0 items permanently");
}

TEST(SidebarLabels, TrashedSnippetTitles)
{
    // Stands in for the previews' Markdown rule.
    const auto withoutStars = [](const QString& line) {
        // remove() changes the string it is called on, so the lambda works on a copy of the const
        // line.
        return QString(line).remove(QLatin1Char('*'));
    };
    struct Case {
        QString description, content, expected;
    };
    // A description that is not blank wins; it is trimmed, but its stars stay. Otherwise the first
    // line after any leading line breaks is used, with the rule applied. That line is the one
    // candidate: if it is blank, or blank once the stars are gone, as with " **** ", the title is
    // "Untitled snippet" and "later text" is not tried. Vertical tab, form feed and the Unicode
    // separators count as line breaks too.
    const Case cases[] = {
        {"  Reply to client \n", "ignored", "Reply to client"},
        {"**Keep** as written", "ignored", "**Keep** as written"},
        {"", "\nPress **Start**: then open it  \nnext", "Press Start: then open it"},
        {"", " **** \nlater text", "Untitled snippet"},
        {"   ", "\n\n  Hello there  \nsecond", "Hello there"},
        {"",
         "\r\n\x0b\x0c"
         "first",
         "first"},
        {"", QStringLiteral("\u2028\u2029\u0085line"), "line"},
        {"", "   \nlater text", "Untitled snippet"},
        {"", "", "Untitled snippet"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SidebarLabels::trashedSnippetTitle(c.description, c.content, withoutStars),
                  c.expected)
            << c.content.toStdString();

    // One long line in a script without spaces: its start is read, not all of it.
    const QString line = fixtures::longThaiLines().remove(QLatin1Char('\n'));
    // The counter is read before and after, so the limit below applies to what this one call read.
    const quint64 before = text::characterUnitsRead();
    const QString title = SidebarLabels::trashedSnippetTitle({}, line, withoutStars);
    EXPECT_LT(text::characterUnitsRead() - before, 10'000u);
    EXPECT_FALSE(title.isEmpty());
    // The title is an unaltered beginning of the line, so no ellipsis or other mark may be added
    // where it is cut.
    EXPECT_TRUE(line.startsWith(title));
}
