// The Bin's rows as a model: which rows each change of the Bin adds, takes
// away or redraws, so that a view keeps the rows that stay as they are.
#include "ControllerHarness.h"

#include "library/LibraryTree.h"
#include "sidebar/BinRowsModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace fixture;

namespace {

// A trashed snippet whose text is its name.
TrashedSnippet named(const char* name, const QDateTime& deletedAt)
{
    // The tests find snippet rows by their displayed text, so the content is set to the name to
    // make the expected lists readable.
    TrashedSnippet entry = trashed(name, "Inbox", 0, deletedAt);
    entry.snippet.content = QString::fromLatin1(name);
    return entry;
}

// Bin: folders Old/[Archive], Attic; lists Zed, Ant; snippets s1 (deleted
// last) and s2.
AppData binLibrary()
{
    AppData data;
    data.loosePrompts = {list("Inbox")};
    data.trashedFolders = {folder("Old", {list("Archive")}), folder("Attic")};
    data.trashedPrompts = {list("Zed"), list("Ant")};
    data.trashedSnippets = {named("s1", t0.addSecs(10)), named("s2", t0)};
    return data;
}

class BinRowsModelTest : public ::testing::Test {
protected:
    // The body runs after all members are built, so the tester already watches the model during
    // this first fill.
    BinRowsModelTest() { rows.refresh(); }

    QStringList texts() const
    {
        QStringList out;
        for (int row = 0; row < rows.rowCount(); ++row) {
            const QString text = rows.index(row).data().toString();
            // A divider is recognised by its kind, not its text, and stands in the expected lists
            // as "--".
            out.append(rows.kindAt(row) == BinRowsModel::Kind::divider ? QStringLiteral("--")
                                                                       : text);
        }
        return out;
    }

    // The order of these members matters: each one uses the one before it, and C++ builds them in
    // this order and destroys them in reverse, so the tester goes before the model and the model
    // before the controller.
    ControllerHarness h{binLibrary()};
    BinController& bin = h.bin();
    BinRowsModel rows{bin, [](const QString& line) { return line; }};
    QAbstractItemModelTester tester{&rows, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

} // namespace

TEST_F(BinRowsModelTest, EachChangeOfTheBinNamesTheRowsItChanges)
{
    EXPECT_EQ(texts(), (QStringList{"Ant", "Zed", "Attic", "Old", "--", "Snippets", "s1", "s2"}));
    struct Step {
        const char* name;
        std::function<void()> change;
        QStringList after;
        // These count signals, not rows. One signal can cover a range of adjacent rows.
        int inserted, removed, resets;
    };
    // The steps build on each other: each starts from the rows the previous one left. Restoring
    // Ant and Zed takes two removals because Bee stands between them, and one signal can only name
    // a contiguous range. Emptying the Bin swaps all rows for the placeholder and is expected as a
    // single reset, with no insertions or removals.
    const Step steps[] = {
        {"a folder opened",
         [&] { bin.toggleTrashFolderExpansion(idOf("Old")); },
         {"Ant", "Zed", "Attic", "Old", "Archive", "--", "Snippets", "s1", "s2"},
         1,
         0,
         0},
        {"a snippet restored",
         [&] { bin.restoreSnippetFromBin(idOf("s1")); },
         {"Ant", "Zed", "Attic", "Old", "Archive", "--", "Snippets", "s2"},
         0,
         1,
         0},
        {"a list moved to the Bin",
         [&] {
             // This commit goes straight to the store, not through the Bin's controller. Bee is
             // stored last but has to be inserted between Ant and Zed.
             AppData data = h.library();
             data.trashedPrompts.append(list("Bee"));
             h.store().commit(data);
         },
         {"Ant", "Bee", "Zed", "Attic", "Old", "Archive", "--", "Snippets", "s2"},
         1,
         0,
         0},
        {"two lists restored",
         [&] {
             bin.restoreTrashedList(idOf("Ant"));
             bin.restoreTrashedList(idOf("Zed"));
         },
         {"Bee", "Attic", "Old", "Archive", "--", "Snippets", "s2"},
         0,
         2,
         0},
        {"the folder closed",
         [&] { bin.toggleTrashFolderExpansion(idOf("Old")); },
         {"Bee", "Attic", "Old", "--", "Snippets", "s2"},
         0,
         1,
         0},
        {"the Bin emptied", [&] { bin.emptyBin(); }, {"Bin is empty"}, 0, 0, 1},
    };
    for (const Step& step : steps) {
        // Fresh spies for each step start at zero, so the counts hold nothing from earlier steps.
        QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
        QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
        step.change();
        rows.refresh();
        EXPECT_EQ(texts(), step.after) << step.name;
        EXPECT_EQ(inserted.count(), step.inserted) << step.name;
        EXPECT_EQ(removed.count(), step.removed) << step.name;
        EXPECT_EQ(resets.count(), step.resets) << step.name;
    }
}

// A new selection redraws the rows that came into it or left it and their
// neighbours among the top-level entries, whose corners follow the run.
TEST_F(BinRowsModelTest, ASelectionRedrawsItsRowsAndTheirNeighboursOnly)
{
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    QObject::connect(&bin, &BinController::trashSelectionChanged, &rows,
                     &BinRowsModel::selectionChanged);
    // Spells out each signal's row range as row texts and then forgets the signals, so a call
    // reports only what came since the last one. A row redrawn twice would be listed twice and
    // fail the comparison.
    auto redrawn = [&] {
        QStringList out;
        for (const QList<QVariant>& signal : std::as_const(changed)) {
            for (int row = signal[0].toModelIndex().row(); row <= signal[1].toModelIndex().row();
                 ++row)
                out.append(texts().at(row));
        }
        changed.clear();
        return out;
    };
    // The entry must have a row, since the result of rowOf is dereferenced unchecked.
    auto run = [&](const TrashSelection& entry) {
        const QModelIndex index = rows.index(*rows.rowOf(entry));
        if (!index.data(BinRowsModel::selectedRole).toBool())
            return QStringLiteral("-");
        QString shape = QStringLiteral("selected");
        if (index.data(BinRowsModel::topFreeRole).toBool())
            shape += " top";
        if (index.data(BinRowsModel::bottomFreeRole).toBool())
            shape += " bottom";
        return shape;
    };

    bin.selectTrashItem(tp("Zed"));
    EXPECT_EQ(redrawn(), (QStringList{"Ant", "Zed", "Attic"}));
    // Zed and Attic now form one run, so Zed loses its free bottom and Old is the neighbour below.
    // Ant is not redrawn, as nothing about Zed's top changed.
    bin.toggleTrashItem(tf("Attic"));
    EXPECT_EQ(redrawn(), (QStringList{"Zed", "Attic", "Old"}));
    EXPECT_EQ(run(tp("Zed")), "selected top");
    EXPECT_EQ(run(tf("Attic")), "selected bottom");
    // Neighbours across the divider: the last folder and the first snippet.
    bin.selectTrashItem(tf("Old"));
    // The divider and the Snippets heading lie between these two rows, yet they join into one run
    // because neighbours are taken from the top-level entries, not from the model's rows.
    bin.toggleTrashItem(ts("s1"));
    EXPECT_EQ(run(tf("Old")), "selected top");
    EXPECT_EQ(run(ts("s1")), "selected bottom");
    EXPECT_EQ(run(tf("Attic")), "-");
}
