// The tree's rows are built again only when what they show changed: folders
// and lists, their names, order keys and nesting, not the snippets in them.
#include "sidebar/SidebarTreeModel.h"

#include "LibraryFixture.h"
#include "sidebar/SidebarIcons.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <functional>

using namespace fixture;

TEST(SidebarTreeModelTest, RowsAreRebuiltOnlyWhenWhatTheyShowChanged)
{
    // Building the library in a lambda that is called at once lets start be const. The cases below
    // work on copies, so no change leaks from one case into the next.
    const AppData start = [] {
        AppData library;
        library.folders = {folder(QStringLiteral("Work"),
                                  {list(QStringLiteral("Plans"), {snippet(QStringLiteral("a"))})})};
        library.loosePrompts = {list(QStringLiteral("Inbox"), {snippet(QStringLiteral("b"))})};
        return library;
    }();
    // rebuilt is what the second update() must return. The first three changes touch nothing a row
    // shows. The creation date counts as a change although Plans is the one list in its folder and
    // so cannot change its place.
    const struct {
        const char* change;
        std::function<void(AppData&)> apply;
        bool rebuilt;
    } cases[] = {
        {"a snippet's text",
         [](AppData& d) { d.loosePrompts[0].snippets[0].content = QStringLiteral("typed"); },
         false},
        {"a snippet in a folder's list",
         [](AppData& d) { d.folders[0].prompts[0].snippets.append(snippet(QStringLiteral("c"))); },
         false},
        {"the Bin", [](AppData& d) { d.trashedPrompts.append(list(QStringLiteral("Old"))); },
         false},
        {"a list's title", [](AppData& d) { d.loosePrompts[0].title = "Incoming"; }, true},
        {"a list's creation date",
         [](AppData& d) { d.folders[0].prompts[0].createdAt = t0.addDays(1); }, true},
        {"a folder's name", [](AppData& d) { d.folders[0].name = "Home"; }, true},
        {"a new subfolder",
         [](AppData& d) { d.folders[0].subfolders.append(folder(QStringLiteral("Sub"))); }, true},
        {"a list moved out of its folder",
         [](AppData& d) { d.loosePrompts.append(d.folders[0].prompts.takeFirst()); }, true},
    };
    for (const auto& c : cases) {
        // The icons are declared before the model that is built with them, so they are destroyed
        // after it.
        SidebarIcons icons;
        SidebarTreeModel model(icons);
        // The tester follows the model's signals from here on and aborts the test run if they
        // contradict its rows, which a check of the return value alone would miss.
        QAbstractItemModelTester contract(&model,
                                          QAbstractItemModelTester::FailureReportingMode::Fatal);
        const SidebarDisplay::DisplayState state;
        // The first update fills an empty model and must report a change. It also sets what the
        // second update is compared with.
        ASSERT_TRUE(model.update(start, state));
        AppData changed = start;
        c.apply(changed);
        // The display state is the same in both calls, so the result depends on the library alone.
        EXPECT_EQ(model.update(changed, state), c.rebuilt) << c.change;
    }
}

TEST(SidebarTreeModelTest, AnUpdateSaysWhatChangedAndKeepsTheOtherRows)
{
    const AppData start = [] {
        AppData library;
        library.folders = {folder(QStringLiteral("Work"), {list(QStringLiteral("Plans"))})};
        library.loosePrompts = {list(QStringLiteral("Alpha")), list(QStringLiteral("Beta"))};
        return library;
    }();
    // The numbers are how often each signal must come. Able still sorts before Beta, so one change
    // of data is enough; Gamma sorts after Beta and needs a move as well. Going into a folder
    // means another parent, and that is reported as one removal and one insertion, not as a move.
    const struct {
        const char* change;
        std::function<void(AppData&)> apply;
        int changed, inserted, removed, moved;
    } cases[] = {
        {"a renamed list keeping its place", [](AppData& d) { d.loosePrompts[0].title = "Able"; },
         1, 0, 0, 0},
        {"a renamed list sorting after another",
         [](AppData& d) { d.loosePrompts[0].title = "Gamma"; }, 1, 0, 0, 1},
        {"a new list", [](AppData& d) { d.loosePrompts.append(list(QStringLiteral("Delta"))); }, 0,
         1, 0, 0},
        {"a list moved into a folder",
         [](AppData& d) { d.folders[0].prompts.append(d.loosePrompts.takeLast()); }, 0, 1, 1, 0},
    };
    for (const auto& c : cases) {
        SidebarIcons icons;
        SidebarTreeModel model(icons);
        QAbstractItemModelTester contract(&model,
                                          QAbstractItemModelTester::FailureReportingMode::Fatal);
        const SidebarDisplay::DisplayState state;
        // The first fill happens before the spies exist, so its insertions are not counted.
        model.update(start, state);
        // A persistent index follows its row. With Delta added, Work goes from row 2 to row 3, and
        // the index still has to point at it. It would become invalid if Work were removed and
        // inserted again.
        const QPersistentModelIndex work = model.indexOf(SidebarSelection::folder(idOf("Work")));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        AppData next = start;
        c.apply(next);
        model.update(next, state);
        EXPECT_EQ(changed.count(), c.changed) << c.change;
        EXPECT_EQ(inserted.count(), c.inserted) << c.change;
        EXPECT_EQ(removed.count(), c.removed) << c.change;
        EXPECT_EQ(moved.count(), c.moved) << c.change;
        // A reset would also give the right rows in the end, but views would lose their selection
        // and open folders with it.
        EXPECT_EQ(reset.count(), 0) << c.change;
        EXPECT_EQ(work, model.indexOf(SidebarSelection::folder(idOf("Work")))) << c.change;
        // The rows read as a tree built afresh would.
        SidebarTreeModel fresh(icons);
        fresh.update(next, state);
        // The top level and the inside of Work are compared row by row, as these are the two
        // places the cases change.
        for (const QModelIndex& parent :
             {QModelIndex(), model.indexOf(SidebarSelection::folder(idOf("Work")))}) {
            // An index belongs to one model, so the folder is looked up again in the fresh model
            // by what it stands for. The top level has no selection to look up and stays an
            // invalid index.
            const QModelIndex freshParent =
                parent.isValid() ? fresh.indexOf(*SidebarTreeModel::selectionAt(parent))
                                 : QModelIndex();
            // The row counts must agree before the rows are compared, since the loop asks both
            // models for the same row numbers.
            ASSERT_EQ(model.rowCount(parent), fresh.rowCount(freshParent)) << c.change;
            for (int row = 0; row < model.rowCount(parent); ++row)
                EXPECT_EQ(model.index(row, 0, parent).data().toString(),
                          fresh.index(row, 0, freshParent).data().toString())
                    << c.change;
        }
    }
}
