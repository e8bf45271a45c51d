// The shown list's rows following the library's changes: which row signals
// each kind of change gives, and that the rows always end as the list is
// stored.
#include "app/SnippetListModel.h"
#include "library/LibraryStore.h"
#include "library/LibraryTree.h"
#include "support/LibraryFixtures.h"
#include "support/LinearGrowth.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace fixtures;

namespace {

// Holds a store and a model that reads from it; tests change the library through the store and
// look at what the model then shows or signals. The members are destroyed in reverse order of
// declaration, so the rows go before the store they were built on, and the store before the
// directory it saves into. Keep that order when adding members.
class SnippetListModelTest : public ::testing::Test {
public:
    // Runs again for every case of the table test below, so it has to start over from any state
    // the fixture was left in.
    void SetUp() override
    {
        // The old model refers to the old store, so it has to go before the assignment to store
        // destroys that one.
        rows.reset();
        AppData library;
        library.loosePrompts = {
            list(QStringLiteral("Inbox"), {snippet("a"), snippet("b"), snippet("c")}),
            list(QStringLiteral("Other"), {snippet("d")})};
        store = std::make_unique<LibraryStore>(library, dir.filePath(QStringLiteral("data.json")));
        rows = std::make_unique<SnippetListModel>(*store);
        // The tester goes with the rows and fails the run on a broken contract.
        new QAbstractItemModelTester(
            rows.get(), QAbstractItemModelTester::FailureReportingMode::Fatal, rows.get());
        // Comes after the tester is attached, so filling the rows is checked too.
        rows->showList(inbox().id);
    }
    // Looked up by position on each call, so it follows the last commit. A test that needs the
    // list across a commit takes its id first.
    const Prompt& inbox() const { return store->value().loosePrompts[0]; }
    const Prompt& other() const { return store->value().loosePrompts[1]; }
    // Finds a snippet by its present text, so the texts have to be unique and an edited snippet no
    // longer answers to its old one. With no match the id is null.
    QUuid idOf(const QString& content) const
    {
        for (const Prompt& list : store->value().loosePrompts) {
            for (const Snippet& s : list.snippets) {
                if (s.content == content)
                    return s.id;
            }
        }
        return {};
    }
    // Reads through the model, not the store, so a row the model failed to update shows up as a
    // difference.
    QStringList shown() const
    {
        QStringList out;
        for (int row = 0; row < rows->rowCount(); ++row)
            out << rows->snippetAt(row).content.toString();
        return out;
    }

    QTemporaryDir dir;
    std::unique_ptr<LibraryStore> store;
    std::unique_ptr<SnippetListModel> rows;
};

TEST_F(SnippetListModelTest, EachChangeBecomesTheRowSignalsItNeeds)
{
    // The expected texts after the change, then how many times each signal fires. The counts are
    // of signals, not of rows.
    struct Case {
        const char* change;
        std::function<void(SnippetListModelTest&)> commit;
        QStringList rows;
        int edited, inserted, removed, moved;
    };
    // The id is looked up when the change runs, not when the table is built, because SetUp
    // replaces the library in between. The texts are captured by copy since the returned function
    // outlives this call.
    const auto editText = [](const QString& from, const QString& to) {
        return [from, to](SnippetListModelTest& t) {
            const QUuid id = t.idOf(from);
            t.store->edit([&](AppData& l) {
                return LibraryTree::changeSnippet(l, id, [&](Snippet& s) { s.content = to; });
            });
        };
    };
    // Moves a snippet to stand before the one with the given text; an empty text means no such
    // neighbour is named. The source list is looked up from the snippet itself, which therefore
    // has to exist.
    const auto drag = [](const QString& what, bool toOther, const QString& before) {
        return [=](SnippetListModelTest& t) {
            const QUuid id = t.idOf(what);
            const QUuid from = t.store->value().findSnippet(id)->listID;
            const QUuid to = toOther ? t.other().id : t.inbox().id;
            const std::optional<QUuid> at =
                before.isEmpty() ? std::nullopt : std::optional(t.idOf(before));
            t.store->edit(
                [&](AppData& l) { return LibraryTree::moveSnippet(l, id, from, to, at).change; });
        };
    };
    // Dragging "c" before "a" must come out as one move, not as a removal and an insertion. Across
    // lists only one end is visible: leaving the shown list is a removal, entering it an
    // insertion.
    const std::vector<Case> cases{
        {"a keystroke in a shown snippet", editText("b", "b!"), {"a", "b!", "c"}, 1, 0, 0, 0},
        {"an edit in another list", editText("d", "d!"), {"a", "b", "c"}, 0, 0, 0, 0},
        {"a drag within the list", drag("c", false, "a"), {"c", "a", "b"}, 0, 0, 0, 1},
        {"a drag out of the list", drag("b", true, ""), {"a", "c"}, 0, 0, 1, 0},
        {"a drag into the list", drag("d", false, "b"), {"a", "d", "b", "c"}, 0, 1, 0, 0},
        {"a library replaced with one text changed",
         [](SnippetListModelTest& t) {
             // The whole value is handed over with no description of what changed, yet only the
             // third row may signal.
             AppData next = t.store->value();
             next.loosePrompts[0].snippets[2].content = QStringLiteral("c!");
             t.store->commit(next);
         },
         {"a", "b", "c!"},
         1,
         0,
         0,
         0},
    };
    for (const Case& c : cases) {
        // Gives each case the rows a, b, c again. The spies are made afterwards, so the signals of
        // showing the list aren't counted.
        SetUp();
        QSignalSpy edited(rows.get(), &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(rows.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(rows.get(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(rows.get(), &QAbstractItemModel::rowsMoved);
        QSignalSpy reset(rows.get(), &QAbstractItemModel::modelReset);
        c.commit(*this);
        EXPECT_EQ(shown(), c.rows) << c.change;
        EXPECT_EQ(edited.count(), c.edited) << c.change;
        EXPECT_EQ(inserted.count(), c.inserted) << c.change;
        EXPECT_EQ(removed.count(), c.removed) << c.change;
        EXPECT_EQ(moved.count(), c.moved) << c.change;
        // A reset would also end with the right rows, but it makes views drop their persistent
        // indexes, so it has to be ruled out separately.
        EXPECT_EQ(reset.count(), 0) << c.change;
        // The lookup by id has to agree with the row order after the change; positions left over
        // from before a move or an insertion fail here.
        for (int row = 0; row < rows->rowCount(); ++row)
            EXPECT_EQ(rows->rowOf(rows->snippetAt(row).id), row) << c.change;
    }
}

TEST_F(SnippetListModelTest, AnEditGivesItsRowANewRevisionAndLeavesTheOthers)
{
    const QUuid a = idOf("a");
    const QUuid b = idOf("b");
    const quint64 before = rows->revisionOf(b);
    store->edit([&](AppData& l) {
        return LibraryTree::changeSnippet(l, b,
                                          [](Snippet& s) { s.content = QStringLiteral("x"); });
    });
    EXPECT_NE(rows->revisionOf(b), before);
    // A snippet that hasn't changed since its list was shown stays at revision 0.
    EXPECT_EQ(rows->revisionOf(a), 0u);
}

// Many rows coming at once (a restore from the Bin) reset the rows once, and
// the rows that came or changed are read anew.
TEST_F(SnippetListModelTest, ManyRowsComingAtOnceResetTheRowsOnce)
{
    const QUuid a = idOf("a");
    const QUuid b = idOf("b");
    QSignalSpy inserted(rows.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(rows.get(), &QAbstractItemModel::modelReset);
    AppData next = store->value();
    QList<Snippet>& snippets = next.loosePrompts[0].snippets;
    snippets[1].content = QStringLiteral("b!");
    QList<QUuid> came;
    QStringList expected{"a", "b!", "c"};
    for (int i = 0; i < 100; ++i) {
        const Snippet s = snippet(QStringLiteral("new %1").arg(i));
        // Even steps insert at 1 and odd ones at 3. The first two give a, new 0, b!, new 1, c, so
        // the new rows stand on both sides of an old one and don't form a single block. The
        // expected texts take the same insertions.
        snippets.insert(1 + 2 * (i % 2), s);
        expected.insert(1 + 2 * (i % 2), s.content.toString());
        came << s.id;
    }
    // The edited snippet is named along with the new ones, so its revision is checked with theirs.
    came << b;
    store->commit(next, LibraryChange::snippetsMoved(came, {inbox().id}));
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(shown(), expected);
    for (const QUuid& id : std::as_const(came))
        EXPECT_NE(rows->revisionOf(id), 0u);
    EXPECT_EQ(rows->revisionOf(a), 0u);
    for (int row = 0; row < rows->rowCount(); ++row)
        EXPECT_EQ(rows->rowOf(rows->snippetAt(row).id), row);
}

TEST_F(SnippetListModelTest, AListThatGoesLeavesNoPageAndNoRows)
{
    // Made after SetUp has shown the list, so the one signal counted is for losing it.
    QSignalSpy pages(rows.get(), &SnippetListModel::pageChanged);
    const QUuid id = inbox().id;
    store->edit([&](AppData& l) { return LibraryTree::movePromptToBin(l, id); });
    EXPECT_FALSE(rows->page());
    EXPECT_EQ(rows->rowCount(), 0);
    EXPECT_EQ(pages.count(), 1);
}

// Showing a list indexes its rows by snippet id; ids from the file that
// collide in Qt's own hash must not make that quadratic.
TEST(SnippetListModelGrowthTest, ShowingAListOfCollidingIdsGrowsLinearly)
{
    QTemporaryDir dir;
    // Keeps the stores alive for the functions returned below, which hold plain pointers. Each
    // store is allocated on its own, so those pointers survive the vector growing.
    std::vector<std::unique_ptr<LibraryStore>> stores;
    EXPECT_TRUE(growth::growsLinearly([&](int n) {
        QList<Snippet> snippets;
        for (int k = 1; k <= n; ++k)
            snippets.append(snippetWithID(idCollidingInQtHash(quint32(k)), QStringLiteral("x")));
        AppData library;
        library.loosePrompts = {list(QStringLiteral("All"), snippets)};
        const QUuid listID = library.loosePrompts[0].id;
        stores.push_back(std::make_unique<LibraryStore>(
            library, dir.filePath(QStringLiteral("data-%1.json").arg(n))));
        // The library and store are built beforehand; this function does no more than create the
        // model and show the list.
        return [store = stores.back().get(), listID] {
            SnippetListModel rows(*store);
            rows.showList(listID);
        };
    }));
}

// As many rows as the list holds coming into it at once, between its rows:
// following them costs each row the same, however many there are.
TEST(SnippetListModelGrowthTest, RowsComingAtOnceGrowLinearly)
{
    QTemporaryDir dir;
    std::vector<std::unique_ptr<LibraryStore>> stores;
    EXPECT_TRUE(growth::growsLinearly(
        [&](int n) {
            QList<Snippet> snippets;
            for (int k = 0; k < n; ++k)
                snippets.append(snippet(QStringLiteral("kept")));
            AppData library;
            library.loosePrompts = {list(QStringLiteral("All"), snippets)};
            AppData restored = library;
            QList<QUuid> came;
            for (int k = 0; k < n; ++k) {
                const Snippet s = snippet(QStringLiteral("came"));
                // Inserting at twice the step alternates the rows: for n = 2 the list becomes
                // came, kept, came, kept. No two new rows are adjacent, so they can't be taken in
                // as one range.
                restored.loosePrompts[0].snippets.insert(2 * k, s);
                came << s.id;
            }
            const QUuid listID = library.loosePrompts[0].id;
            // The lists and ids are captured by copy because they are locals of the builder, which
            // has returned by the time this runs.
            return [&, library, restored, came, listID] {
                // A store of its own each run, saving to a file of its own.
                const QString file =
                    dir.filePath(QStringLiteral("data-%1.json").arg(stores.size()));
                // The commit below changes the store, so a second run on the same one would find
                // the rows already there. The file number is the store count before this one is
                // added, so no name repeats.
                stores.push_back(std::make_unique<LibraryStore>(library, file));
                SnippetListModel rows(*stores.back());
                rows.showList(listID);
                stores.back()->commit(restored, LibraryChange::snippetsMoved(came, {listID}));
            };
        },
        1024));
}

} // namespace
