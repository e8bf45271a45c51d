/*
 * Builds small libraries in memory, sends them through import normalization or the review marking,
 * and compares what comes back. The cases cover which holder of a repeated identifier keeps it,
 * what becomes of description blocks and blank snippets, and which snippets end up marked for
 * review, in live parts and Bin alike. Two local walks support this: one lists the identifiers of
 * a library in a set order, the other sets them to nil so that they all collide. The last two
 * tests turn to identifiers that Qt's own hash cannot tell apart, first for the hash values and
 * then for the time the duplicate pass takes.
 */
#include "library/ImportNormalization.h"

#include "support/LibraryFixtures.h"
#include "support/LinearGrowth.h"

#include <gtest/gtest.h>

#include <set>

using namespace fixtures;

namespace {

// Appends in depth-first order: the folder, then each list followed by its snippets, then the
// subfolders. Repeats are kept, so a caller can count identifiers and look for duplicates.
void collectIDs(const Folder& folder, QList<QUuid>& out)
{
    out.append(folder.id);
    for (const Prompt& list : folder.prompts) {
        out.append(list.id);
        for (const Snippet& s : list.snippets)
            out.append(s.id);
    }
    for (const Folder& sub : folder.subfolders)
        collectIDs(sub, out);
}

// Live items come before those in the Bin within each kind, and folders before loose lists. With a
// live folder present, the first entry is therefore that folder's identifier, which a test below
// relies on.
QList<QUuid> allIDs(const AppData& library)
{
    QList<QUuid> out;
    for (const Folder& f : library.folders + library.trashedFolders)
        collectIDs(f, out);
    for (const Prompt& list : library.loosePrompts + library.trashedPrompts) {
        out.append(list.id);
        for (const Snippet& s : list.snippets)
            out.append(s.id);
    }
    for (const TrashedSnippet& entry : library.trashedSnippets)
        out.append(entry.snippet.id);
    return out;
}

// A default QUuid is the nil identifier, so the list and its snippets all end up holding the same
// one.
void clearIDs(Prompt& list)
{
    list.id = QUuid();
    for (Snippet& s : list.snippets)
        s.id = QUuid();
}

void clearIDs(Folder& folder)
{
    folder.id = QUuid();
    for (Prompt& list : folder.prompts)
        clearIDs(list);
    for (Folder& sub : folder.subfolders)
        clearIDs(sub);
}

// Works on its own copy and hands it back, so the calls can be nested inside the braces that build
// a library. The flag is set explicitly, since the marking tests need snippets that start out
// unmarked.
Snippet launching(Snippet s, bool needsReview)
{
    s.launchTarget = LaunchTarget::terminal;
    s.needsReview = needsReview;
    return s;
}

} // namespace

TEST(ImportNormalizationTest, FirstHolderInWalkOrderKeepsAnIdentifier)
{
    // One identifier is given to objects of different kinds and places below; whoever still has it
    // afterwards was visited first.
    const QUuid shared = QUuid::createUuid();

    // Two lists of one folder: the earlier list's snippet keeps it.
    AppData twoLists;
    twoLists.folders = {folder(
        "F", {list("A", {snippetWithID(shared, "a")}), list("B", {snippetWithID(shared, "b")})})};
    AppData result = normalizeImportedLibrary(twoLists);
    EXPECT_EQ(result.folders[0].prompts[0].snippets[0].id, shared);
    EXPECT_NE(result.folders[0].prompts[1].snippets[0].id, shared);
    EXPECT_EQ(result.folders[0].prompts[1].snippets[0].content, QStringLiteral("b"));

    // A folder is visited before the snippets of its lists...
    AppData folderFirst;
    folderFirst.folders = {folder("F", {list("A", {snippetWithID(shared, "a")})})};
    folderFirst.folders[0].id = shared;
    result = normalizeImportedLibrary(folderFirst);
    EXPECT_EQ(result.folders[0].id, shared);
    EXPECT_NE(result.folders[0].prompts[0].snippets[0].id, shared);

    // ...but after everything in an earlier top-level folder.
    folderFirst.folders.prepend(folder("E", {list("X", {snippetWithID(shared, "x")})}));
    result = normalizeImportedLibrary(folderFirst);
    // With E put in front, F has moved to index 1. The snippet inside E takes the identifier
    // before F is reached, so the walk finishes one top-level folder, contents included, before it
    // starts the next.
    EXPECT_EQ(result.folders[0].prompts[0].snippets[0].id, shared);
    EXPECT_NE(result.folders[1].id, shared);

    // A live list before a list in the Bin; references are not rewritten.
    AppData withBin;
    withBin.loosePrompts = {list("Live", {snippet("x")})};
    withBin.trashedPrompts = {list("Binned", {snippet("y")})};
    // The binned list now repeats the live list's identifier, and the entry below refers to that
    // same value although its title names the binned list.
    withBin.trashedPrompts[0].id = withBin.loosePrompts[0].id;
    TrashedSnippet entry;
    entry.snippet = snippet("z");
    entry.originPromptID = withBin.loosePrompts[0].id;
    entry.originPromptTitle = QStringLiteral("Binned");
    entry.originIndex = 3;
    withBin.trashedSnippets = {entry};
    result = normalizeImportedLibrary(withBin);
    EXPECT_EQ(result.loosePrompts[0].id, withBin.loosePrompts[0].id);
    EXPECT_NE(result.trashedPrompts[0].id, withBin.loosePrompts[0].id);
    // The binned list got a new identifier, but the reference keeps the old value and so now
    // points to the live list alone.
    EXPECT_EQ(result.trashedSnippets[0].originPromptID, withBin.loosePrompts[0].id);
    EXPECT_EQ(result.trashedSnippets[0].originIndex, 3);
}

TEST(ImportNormalizationTest, EveryIdentifierEndsUpUniqueAcrossKinds)
{
    // Everything carries the nil identifier.
    AppData library;
    library.folders = {folder("F", {list("A", {snippet("1"), snippet("2")})}, {folder("Sub")})};
    library.loosePrompts = {list("L", {snippet("3")})};
    library.trashedFolders = {folder("TF", {list("TA", {snippet("4")})})};
    library.trashedPrompts = {list("TL", {snippet("5")})};
    TrashedSnippet entry;
    entry.snippet = snippet("6");
    library.trashedSnippets = {entry};
    // Taken before the identifiers are cleared, though only its length matters: 8 from the
    // folders, 4 from the loose and binned lists, 1 from the binned snippet, 13 in all. No snippet
    // here is blank, so none is dropped and the length must stay 13.
    const QList<QUuid> before = allIDs(library);
    // Pointers, because a braced list of folders would hold copies and clearing those would leave
    // the library as it was.
    for (Folder* group : {&library.folders[0], &library.trashedFolders[0]})
        clearIDs(*group);
    for (Prompt& p : library.loosePrompts)
        clearIDs(p);
    for (Prompt& p : library.trashedPrompts)
        clearIDs(p);
    library.trashedSnippets[0].snippet.id = QUuid();

    const QList<QUuid> after = allIDs(normalizeImportedLibrary(library));
    EXPECT_EQ(after.size(), before.size());
    // A set drops repeats, so equal sizes mean that no two items share an identifier, whatever
    // their kinds.
    EXPECT_EQ(QSet<QUuid>(after.begin(), after.end()).size(), after.size());
    EXPECT_EQ(after.first(), QUuid()); // the first folder kept it
}

TEST(ImportNormalizationTest, DescriptionBlocksAndBlankSnippets)
{
    struct Case {
        const char* label;
        QString content;
        QString oldDescription;
        std::optional<QString> content_after; // none: dropped
        QString description_after;
    };
    // Lines of a block are joined with one space. "A", a line of three spaces and "B" thus give 1
    // + 3 + 1 = 5 spaces between the letters, while a block of empty lines yields no description
    // and leaves the old one in place.
    const Case cases[] = {
        {"two lines joined", ":::description\nFirst line\nSecond line\n:::\nBody text", "old",
         QStringLiteral("Body text"), "First line Second line"},
        {"only blank lines keep the old description", ":::description\n\n\n:::\nBody", "old",
         QStringLiteral("Body"), "old"},
        {"a line of spaces stays between its neighbours", ":::description\nA\n   \nB\n:::\nBody",
         "", QStringLiteral("Body"), "A     B"},
        {"only a description block is dropped", ":::description\nAbout\n:::", "", std::nullopt, ""},
        {"spaces and a line break are dropped", "   \n", "", std::nullopt, ""},
        {"content is not trimmed", "  keep me  \n", "d", QStringLiteral("  keep me  \n"), "d"},
        {"an unclosed block is no description", ":::description\nAbout", "",
         QStringLiteral(":::description\nAbout"), ""},
    };
    for (const Case& c : cases) {
        // A new set for each case, so the snippet's identifier counts as unseen and must come back
        // unchanged.
        SeenIdentifiers seen;
        Snippet s = snippet(c.content, c.oldDescription);
        const auto result = normalizeImportedSnippet(s, seen);
        // Stops the test on a mismatch, so that past the check below both optionals are known to
        // hold a value and can be dereferenced.
        ASSERT_EQ(result.has_value(), c.content_after.has_value()) << c.label;
        if (!result)
            continue;
        EXPECT_EQ(result->content, *c.content_after) << c.label;
        EXPECT_EQ(result->description, c.description_after) << c.label;
        EXPECT_EQ(result->id, s.id) << c.label;
    }
}

TEST(ImportNormalizationTest, DroppedSnippetsLeaveListsAndBinEntriesBehindAsTheRuleSays)
{
    AppData library;
    library.schemaVersion = 0;
    library.loosePrompts = {list("Blank only", {snippet(" "), snippet("\n\t")}),
                            list("Mixed", {snippet("a"), snippet(""), snippet("b")})};
    TrashedSnippet blank, kept;
    blank.snippet = snippet("  ");
    kept.snippet = snippet("text");
    kept.originPromptTitle = QStringLiteral("Somewhere");
    library.trashedSnippets = {blank, kept};

    const AppData result = normalizeImportedLibrary(library);
    EXPECT_EQ(result.schemaVersion, 1);
    // A list that loses all its snippets stays as an empty list, whereas a Bin entry goes
    // altogether when its snippet is blank.
    ASSERT_EQ(result.loosePrompts.size(), 2);
    EXPECT_TRUE(result.loosePrompts[0].snippets.isEmpty());
    ASSERT_EQ(result.loosePrompts[1].snippets.size(), 2);
    EXPECT_EQ(result.loosePrompts[1].snippets[0].content, QStringLiteral("a"));
    EXPECT_EQ(result.loosePrompts[1].snippets[1].content, QStringLiteral("b"));
    ASSERT_EQ(result.trashedSnippets.size(), 1);
    EXPECT_EQ(result.trashedSnippets[0], kept);
}

TEST(ImportNormalizationTest, LaunchSnippetsAreMarkedForReviewEverywhere)
{
    AppData library;
    // The launch snippet sits in a subfolder of a folder without lists, so the marking has to
    // descend to find it.
    library.folders = {
        folder("F", {}, {folder("Deep", {list("L", {launching(snippet("run"), false)})})})};
    Snippet reviewedPlain = snippet("plain");
    // Marked without having a launch target: the marking may set the flag but must not clear it.
    reviewedPlain.needsReview = true;
    library.loosePrompts = {
        list("Loose", {launching(snippet("go"), false), reviewedPlain, snippet("x")})};
    library.trashedFolders = {folder("TF", {list("TL", {launching(snippet("t1"), false)})})};
    library.trashedPrompts = {list("TP", {launching(snippet("t2"), false)})};
    TrashedSnippet entry;
    entry.snippet = launching(snippet("t3"), false);
    library.trashedSnippets = {entry};

    // The folder and list forms touch only what they are given.
    const QList<Folder> folders = markLaunchSnippetsForReview(library.folders);
    EXPECT_TRUE(folders[0].subfolders[0].prompts[0].snippets[0].needsReview);
    const QList<Prompt> loose = markLaunchSnippetsForReview(library.loosePrompts);
    EXPECT_TRUE(loose[0].snippets[0].needsReview);
    EXPECT_TRUE(loose[0].snippets[1].needsReview);  // stays true without a target
    EXPECT_FALSE(loose[0].snippets[2].needsReview); // no target, stays false

    // The whole-library form also marks the Bin.
    const AppData marked = markLaunchSnippetsForReview(library);
    // The live part must come out the same as from the separate folder and list forms.
    EXPECT_EQ(marked.folders, folders);
    EXPECT_EQ(marked.loosePrompts, loose);
    EXPECT_TRUE(marked.trashedFolders[0].prompts[0].snippets[0].needsReview);
    EXPECT_TRUE(marked.trashedPrompts[0].snippets[0].needsReview);
    EXPECT_TRUE(marked.trashedSnippets[0].snippet.needsReview);
}

TEST(IdentifierHashTest, SpreadsIdentifiersThatQtsHashPutsTogether)
{
    // Qt's containers mix this process-wide seed into their hashes, so the collisions are checked
    // under the seed in use, not just under zero.
    const size_t seed = QHashSeed::globalSeed();
    std::set<size_t> ours;
    for (quint32 k = 1; k <= 4096; ++k) {
        ASSERT_EQ(qHash(idCollidingInQtHash(k), seed), qHash(idCollidingInQtHash(0), seed)) << k;
        // Collects full hash values; 4096 different ones from 4096 identifiers means not a single
        // collision.
        ours.insert(IdentifierHash()(idCollidingInQtHash(k)));
    }
    EXPECT_EQ(ours.size(), 4096u);
}

TEST(ImportNormalizationTest, IdentifiersMadeToCollideCostTimeInProportionToTheirNumber)
{
    // The outer function builds a library of n colliding identifiers and returns the work to run
    // on it. A hash that put them all in one bucket would make each lookup walk the earlier ones,
    // and the total would grow with the square of n.
    EXPECT_TRUE(growth::growsLinearly([](int n) {
        QList<Snippet> snippets;
        for (int k = 1; k <= n; ++k)
            snippets.append(snippetWithID(idCollidingInQtHash(quint32(k)), QStringLiteral("x")));
        AppData library;
        library.loosePrompts = {list(QStringLiteral("All"), snippets)};
        return [library] {
            // The pass changes its argument in place, so each run starts from a fresh copy of the
            // captured library.
            AppData copy = library;
            giveDuplicateIdentifiersFreshOnes(copy);
        };
    }));
}
