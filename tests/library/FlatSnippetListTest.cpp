// The flattened snippets of a snapshot: library order, reads by position over
// blocks of any size (empty lists included), and the blocks a list made after
// a change shares with the one before it.
#include "library/FlatSnippetList.h"

#include "library/AppData.h"
#include "library/LibraryTree.h"

#include "support/LibraryFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace fixtures;

namespace {

// Loose lists of 0, 3 and 1 snippets; a folder with lists of 2 and 0 and a
// subfolder with a list of 4.
AppData sampleLibrary()
{
    AppData library;
    library.loosePrompts = {list("empty"),
                            list("three", {snippet("a"), snippet("b"), snippet("c")}),
                            list("one", {snippet("d")})};
    library.folders = {folder(
        "work", {list("two", {snippet("e"), snippet("f")}), list("none")},
        {folder("sub", {list("four", {snippet("g"), snippet("h"), snippet("i"), snippet("j")})})})};
    return library;
}

QString contents(const FlatSnippetList& flat)
{
    QString out;
    for (const FlatSnippet& f : flat)
        out += f.snippet.content.toString();
    return out;
}

} // namespace

TEST(FlatSnippetListTest, LibraryOrderAndReadsByPosition)
{
    const FlatSnippetList flat(sampleLibrary());
    ASSERT_EQ(flat.size(), 10);
    EXPECT_EQ(contents(flat), QStringLiteral("abcdefghij"));
    for (qsizetype i = 0; i < flat.size(); ++i) {
        EXPECT_EQ(flat[i].snippet.content, QString(QChar(char16_t(u'a' + i)))) << i;
        EXPECT_EQ(&*flat.iteratorAt(i), &flat[i]) << i;
    }
    EXPECT_EQ(flat[4].promptTitle, QStringLiteral("two"));
    EXPECT_TRUE(flat.iteratorAt(flat.size()) == flat.end());
    EXPECT_EQ(flat, flat.toList());
    EXPECT_TRUE(FlatSnippetList(AppData{}).isEmpty());
    EXPECT_TRUE(FlatSnippetList(AppData{}).begin() == FlatSnippetList(AppData{}).end());
}

TEST(FlatSnippetListTest, AListAfterAChangeSharesTheBlocksOfUnchangedLists)
{
    const AppData before = sampleLibrary();
    const FlatSnippetList earlier(before);
    const struct {
        const char* change;
        std::function<void(AppData&)> apply;
        qsizetype sharedBlocks; // of the six lists
        // Stretches of positions from here on still come from the same blocks.
        qsizetype sameOriginFrom;
    } cases[] = {
        {"a snippet edited",
         [](AppData& d) { d.loosePrompts[1].snippets[1].content = QStringLiteral("B"); }, 5, 3},
        {"a list renamed", [](AppData& d) { d.folders[0].prompts[0].title = "deux"; }, 5, 6},
        {"a snippet moved between lists",
         [](AppData& d) {
             d.loosePrompts[0].snippets.append(d.loosePrompts[2].snippets.takeFirst());
         },
         4, 4},
        {"lists reordered", [](AppData& d) { d.loosePrompts.move(0, 2); }, 6, 0},
        {"a folder removed", [](AppData& d) { d.folders.clear(); }, 3, 0},
        {"nothing", [](AppData&) {}, 6, 0},
    };
    for (const auto& c : cases) {
        AppData after = before;
        c.apply(after);
        const FlatSnippetList lent(after, &earlier);
        EXPECT_EQ(lent, FlatSnippetList(after).toList()) << c.change;
        EXPECT_EQ(lent.sharedBlocks(earlier), c.sharedBlocks) << c.change;
        // A stretch said to come from the same blocks holds the same
        // snippets of the same lists, and every stretch that does is told.
        for (qsizetype begin = 0; begin < lent.size(); ++begin) {
            for (qsizetype end = begin + 1; end <= std::min(lent.size(), earlier.size()); ++end) {
                const bool same = lent.comesFrom(begin, end, earlier.originOf(begin, end));
                EXPECT_TRUE(same || begin < c.sameOriginFrom)
                    << c.change << ' ' << begin << '-' << end;
                for (qsizetype i = begin; same && i < end; ++i) {
                    EXPECT_EQ(lent[i], earlier[i]) << c.change << ' ' << i;
                    EXPECT_EQ(lent[i].promptTitle, earlier[i].promptTitle) << c.change << ' ' << i;
                }
            }
        }
    }
}

// The change decides which lists are made again: one it names is made again
// even while its snippets are still shared, and the others are taken over
// even when every list was copied on the way.
TEST(FlatSnippetListTest, AListAfterAnEditRemakesOnlyTheListsTheChangeNames)
{
    const AppData before = sampleLibrary();
    const FlatSnippetList earlier(before);
    const auto copiedThroughout = [](AppData library) {
        LibraryTree::forEachList(library, [](Prompt& list) {
            list.snippets = QList<Snippet>(list.snippets.cbegin(), list.snippets.cend());
        });
        return library;
    };
    const QUuid three = before.loosePrompts[1].id;
    const QUuid four = before.folders[0].subfolders[0].prompts[0].id;
    const struct {
        const char* edit;
        std::function<AppData()> after;
        LibraryChange change;
        qsizetype sharedBlocks; // of the six lists
    } cases[] = {
        {"in the last list, every list copied",
         [&] {
             AppData d = copiedThroughout(before);
             d.folders[0].subfolders[0].prompts[0].snippets[3].content = QStringLiteral("J");
             return d;
         },
         LibraryChange::snippetEdited(before.folders[0].subfolders[0].prompts[0].snippets[3].id,
                                      four),
         5},
        {"in a middle list, every list copied",
         [&] {
             AppData d = copiedThroughout(before);
             d.loosePrompts[1].snippets[0].content = QStringLiteral("A");
             return d;
         },
         LibraryChange::snippetEdited(before.loosePrompts[1].snippets[0].id, three), 5},
        {"named, its snippets still shared", [&] { return before; },
         LibraryChange::snippetEdited(before.loosePrompts[1].snippets[0].id, three), 5},
        // Only the two empty lists are the same values still.
        {"a replacement, every list copied", [&] { return copiedThroughout(before); },
         LibraryChange::replacedWhole(), 2},
    };
    for (const auto& c : cases) {
        const AppData after = c.after();
        const FlatSnippetList lent(after, &earlier, c.change);
        EXPECT_EQ(lent, FlatSnippetList(after).toList()) << c.edit;
        EXPECT_EQ(lent.sharedBlocks(earlier), c.sharedBlocks) << c.edit;
    }
}
