// The real sidebar widgets, offscreen: the tree shows the library in the
// chosen order and filter, and user input through the widgets changes the
// library file.
#include "ControllerHarness.h"

#include "library/LibraryTree.h"
#include "sidebar/RenameTextField.h"
#include "sidebar/SidebarBottomBar.h"
#include "sidebar/SidebarDragText.h"
#include "sidebar/SidebarIcons.h"
#include "sidebar/SidebarTrashPopover.h"
#include "sidebar/SidebarTreeModel.h"
#include "sidebar/SidebarTreeView.h"
#include "sidebar/SidebarView.h"
#include "sidebar/SnippetDragMime.h"

#include "platform/linux/PaletteAppearance.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace fixture;

namespace {

// Inbox, notes, Work/[Plans, Old/[Archive]], Home/[Chores]
AppData viewLibrary()
{
    // The stored order differs from the sorted one, with notes before Inbox and Work before Home,
    // so a test can tell whether it sees the file's order or the tree's.
    AppData data;
    data.folders = {folder("Work", {list("Plans")}, {folder("Old", {list("Archive")})}),
                    folder("Home", {list("Chores")})};
    data.loosePrompts = {list("notes"), list("Inbox")};
    return data;
}

// Reads the rows as a user would see them: children are added only below rows the view has
// expanded. Each level puts two blanks before what the level below returned, so Archive inside Old
// inside Work comes out with four.
QStringList visibleTexts(const QTreeView& tree, const QModelIndex& parent = {})
{
    QStringList texts;
    const QAbstractItemModel* model = tree.model();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        texts.append(index.data().toString());
        if (tree.isExpanded(index)) {
            for (const QString& child : visibleTexts(tree, index))
                texts.append(QStringLiteral("  ") + child);
        }
    }
    return texts;
}

// Takes over the menu and deletes it, so it must be given a menu nobody else owns, such as one
// made with a null parent. Separators come out as "--".
QStringList menuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("--") : action->text());
    delete menu;
    return texts;
}

// Reads one text field from each object of a saved array, in file order. An object without the key
// gives an empty string, so a missing field shows up in the comparison.
QStringList names(const QJsonArray& items, const char* key)
{
    QStringList out;
    for (const QJsonValue& item : items)
        out.append(item.toObject().value(QLatin1String(key)).toString());
    return out;
}

} // namespace

class SidebarViewTest : public ::testing::Test {
protected:
    SidebarViewTest()
    {
        // The tree's rows keep the item-model contract through every drop,
        // rename and Bin action; the tester goes with the model.
        new QAbstractItemModelTester(tree()->treeModel(),
                                     QAbstractItemModelTester::FailureReportingMode::Fatal,
                                     tree()->treeModel());
        // Clicks and row rectangles depend on a real size and layout, so the view is shown and its
        // events are handled before a test body starts.
        view.resize(240, 500);
        view.show();
        settle();
    }

    // Handling one event may queue another, such as a layout or a repaint, so a single pass might
    // leave work behind. Call this after each action whose effect is checked on the widgets.
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // The point is in the viewport's coordinates, which is what the mouse helpers expect there. It
    // holds only while the rows stay where they are, so take it again after rows were added or
    // moved.
    QPoint centreOf(const SidebarSelection& item)
    {
        return tree()->visualRect(tree()->treeModel()->indexOf(item)).center();
    }

    SidebarTreeView* tree() { return view.tree(); }

    // The order of these members matters. The harness comes first because the two references and
    // the view are built from it, and since members are destroyed in reverse order it also
    // outlives the view.
    ControllerHarness h{viewLibrary()};
    SidebarController& sidebar = h.controller();
    NavigationState& navigation = h.navigation();
    SidebarIcons icons;
    // The main window hands down the previews' Markdown rule; these rows hold none.
    SidebarView view{sidebar, h.bin(), icons, [](const QString& line) { return line; }};
};

TEST_F(SidebarViewTest, TreeShowsTheLibraryInTheChosenOrderAndFilter)
{
    EXPECT_EQ(visibleTexts(*tree()), (QStringList{"Inbox", "notes", "Home", "Work"}));

    sidebar.setFolderPosition(TreeFolderPosition::foldersOnTop);
    // Opening Work shows that the chosen order holds inside folders as well: Old is listed before
    // Plans.
    sidebar.setExpanded(idOf("Work"), true);
    settle();
    EXPECT_EQ(visibleTexts(*tree()),
              (QStringList{"Home", "Work", "  Old", "  Plans", "Inbox", "notes"}));

    // The search shows Work and Old open to reach the match. This must not be stored: once the
    // text is cleared, Old is closed again and Work is open as it was before.
    navigation.setSearchText("arch");
    settle();
    EXPECT_EQ(visibleTexts(*tree()), (QStringList{"Work", "  Old", "    Archive"}));
    navigation.setSearchText("");
    settle();
    EXPECT_EQ(visibleTexts(*tree()),
              (QStringList{"Home", "Work", "  Old", "  Plans", "Inbox", "notes"}));
}

TEST_F(SidebarViewTest, ClicksSelectAndReportTheSelection)
{
    // The spy is set up before the click, so it catches the report as well as the state that is
    // checked afterwards.
    QSignalSpy spy(&navigation, &NavigationState::selectionChanged);
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, centreOf(L("notes")));
    settle();
    EXPECT_EQ(navigation.selection(), L("notes"));
    ASSERT_FALSE(spy.isEmpty());
    EXPECT_EQ(spy.last().first().value<OptionalSidebarSelection>(), L("notes"));

    // A click with Control adds to the selection instead of replacing it, and the row clicked last
    // becomes the single selection.
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::ControlModifier, centreOf(F("Home")));
    settle();
    EXPECT_EQ(sidebar.multiSelection(), (SidebarSelectionSet{L("notes"), F("Home")}));
    EXPECT_EQ(navigation.selection(), F("Home"));
    // The menu speaks for both selected rows and what they hold: Home is the folder, notes and
    // Chores are the two lists.
    EXPECT_EQ(menuTexts(tree()->rowMenu(F("Home"), nullptr)),
              (QStringList{"New List", "New Folder", "--", "Move 1 folder, 2 lists to Bin"}));
}

// A click that selects a row changes no rows, so the tree does not work them
// out again: a list renamed under a change that names no row stays as drawn
// until a change of rows comes.
TEST_F(SidebarViewTest, ASelectionClickLeavesTheRowsAsTheyAre)
{
    AppData renamed = h.library();
    LibraryTree::renamePrompt(renamed, idOf("Inbox"), QStringLiteral("Mail"));
    // The commit stores the new name but announces just an edited snippet. The library and the
    // drawn rows now differ on purpose, so if the click below worked the rows out again, "Mail"
    // would appear.
    h.store().commit(renamed, LibraryChange::snippetEdited(QUuid::createUuid(), idOf("Inbox")));
    settle();
    QSignalSpy changed(tree()->treeModel(), &QAbstractItemModel::dataChanged);
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, centreOf(L("notes")));
    settle();
    EXPECT_EQ(navigation.selection(), L("notes"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(visibleTexts(*tree()), (QStringList{"Inbox", "notes", "Home", "Work"}));

    // Ascending is already in force, so the order stays the same. The call is enough to make the
    // tree work its rows out, and the waiting name appears.
    sidebar.setSortOrder(TreeSortOrder::ascending);
    settle();
    EXPECT_EQ(visibleTexts(*tree()), (QStringList{"Mail", "notes", "Home", "Work"}));
}

TEST_F(SidebarViewTest, ReturnRenamesInPlaceAndSavesTheFile)
{
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, centreOf(L("Inbox")));
    settle();
    // The key goes to the tree, not to a field: Return on the selected row is what opens the
    // rename field.
    QTest::keyClick(tree(), Qt::Key_Return);
    settle();
    auto* field = qobject_cast<RenameTextField*>(
        tree()->indexWidget(tree()->treeModel()->indexOf(L("Inbox"))));
    ASSERT_TRUE(field);
    // The whole name is selected when the field opens, so typing replaces it and does not add to
    // it.
    EXPECT_EQ(field->selectedText(), "Inbox");
    // The blanks around the name are typed on purpose; the saved title has to come out without
    // them.
    QTest::keyClicks(field, "  Incoming ");
    QTest::keyClick(field, Qt::Key_Escape); // saves, like Return
    settle();
    EXPECT_FALSE(sidebar.isRenaming());
    // The file keeps the lists in their stored order, with notes first, whatever order the tree
    // shows.
    EXPECT_EQ(names(h.savedFile()["loosePrompts"].toArray(), "title"),
              (QStringList{"notes", "Incoming"}));
}

TEST_F(SidebarViewTest, AddMenuCreatesAListAndOpensItsRenameField)
{
    QMenu* menu = view.bottomBar()->addButton()->menu();
    menu->actions().at(1)->trigger(); // New Folder
    settle();
    EXPECT_TRUE(sidebar.isRenaming());
    // The new folder's id is made by the program, so the test reaches its row through the item
    // being renamed.
    const QModelIndex index = tree()->treeModel()->indexOf(*sidebar.editingSelection());
    auto* field = qobject_cast<RenameTextField*>(tree()->indexWidget(index));
    ASSERT_TRUE(field);
    // Whatever name the new folder was given is selected first, so that "Travel" replaces it.
    field->selectAll();
    QTest::keyClicks(field, "Travel");
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    // The new folder is stored at the end of the file's list, while the tree below sorts it
    // between Home and Work.
    EXPECT_EQ(names(h.savedFile()["folders"].toArray(), "name"),
              (QStringList{"Work", "Home", "Travel"}));
    EXPECT_EQ(visibleTexts(*tree()), (QStringList{"Inbox", "notes", "Home", "Travel", "Work"}));
}

// Under a search that leaves the new item out, and inside a folder the tree
// shows closed once the search is gone: each way of making one shows its row
// with the rename field, and the typed name is what is stored.
TEST_F(SidebarViewTest, ANewItemMadeDuringASearchIsShownAndNamedInPlace)
{
    // Looks the action up by its text. If no action has that text nothing is triggered, and the
    // check that a rename is open then fails for that way.
    auto trigger = [](QMenu* menu, const QString& text) {
        for (QAction* action : menu->actions()) {
            if (action->text() == text)
                action->trigger();
        }
    };
    struct Way {
        const char* name;
        std::function<void()> make;
    };
    const Way ways[] = {
        {"the add menu's New List",
         [&] { trigger(view.bottomBar()->addButton()->menu(), "New List"); }},
        {"the add menu's New Folder",
         [&] { trigger(view.bottomBar()->addButton()->menu(), "New Folder"); }},
        {"a folder row's New List",
         [&] {
             // The row menu is made without a parent, so it has to be deleted here. It must live
             // until the action has been triggered.
             std::unique_ptr<QMenu> menu(tree()->rowMenu(F("Old"), nullptr));
             trigger(menu.get(), "New List");
         }},
    };
    // Counts across the ways, so each new item gets a name of its own and can be told apart in the
    // final outline.
    int made = 0;
    for (const Way& way : ways) {
        navigation.setSearchText("arch");
        settle();
        // The selection decides where the add menu puts its item: with Archive selected, the new
        // one goes beside it into Old.
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, centreOf(L("Archive")));
        settle();
        way.make();
        settle();
        ASSERT_TRUE(sidebar.isRenaming()) << way.name;
        auto* field = qobject_cast<RenameTextField*>(
            tree()->indexWidget(tree()->treeModel()->indexOf(*sidebar.editingSelection())));
        ASSERT_TRUE(field) << way.name;
        const QString name = QStringLiteral("Made %1").arg(++made);
        field->selectAll();
        QTest::keyClicks(field, name);
        QTest::keyClick(field, Qt::Key_Return);
        settle();
        EXPECT_FALSE(sidebar.isRenaming()) << way.name;
        // Making an item clears the search. "Made 1" does not contain "arch", so its row would
        // otherwise be filtered out.
        EXPECT_EQ(navigation.searchText(), "") << way.name;
        // The four blanks are part of the check: the row must show two levels down, which means
        // that both Work and Old have been opened.
        EXPECT_TRUE(visibleTexts(*tree()).contains(QStringLiteral("    ") + name)) << way.name;
    }
    // All three items end up in Old. Made 2 is the folder and stands last because the outline puts
    // lists before folders, not because it was made last.
    EXPECT_EQ(
        outline(h.library()),
        "notes, Inbox, Work/[Plans, Old/[Archive, Made 1, Made 3, Made 2/[]]], Home/[Chores]");
}

TEST_F(SidebarViewTest, TreeDropsMoveRowsAndForeignDropsAreRefused)
{
    // Sends the three events of a drag in their natural order straight to the viewport. The drop
    // is sent even when the first two were refused, so the drop handler has to refuse foreign data
    // by itself. The data is borrowed; the caller keeps it alive and deletes it. The result says
    // whether the drop itself was accepted.
    auto drop = [&](QMimeData* data, const QPoint& at) {
        QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(tree()->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(tree()->viewport(), &move);
        QDropEvent event(at, Qt::MoveAction, data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(tree()->viewport(), &event);
        settle();
        return event.isAccepted();
    };
    QMimeData foreign;
    // The text is what the tree itself would write, so what is missing is the mark of this
    // process.
    foreign.setText(SidebarDragText::itemText(L("Inbox")));
    EXPECT_FALSE(drop(&foreign, centreOf(F("Home"))));

    std::unique_ptr<QMimeData> ours(
        SidebarDragText::mimeData(SidebarDragText::itemText(L("Inbox"))));
    EXPECT_TRUE(drop(ours.get(), centreOf(F("Home"))));
    // The file is read in stored order, where Home is the second folder. The dropped list goes to
    // the end of its lists.
    const QJsonArray folders = h.savedFile()["folders"].toArray();
    EXPECT_EQ(names(folders[1].toObject()["prompts"].toArray(), "title"),
              (QStringList{"Chores", "Inbox"}));
    // Home was closed before the drop and is open after it, so the moved list can be seen in its
    // new place.
    EXPECT_EQ(visibleTexts(*tree()), (QStringList{"notes", "Home", "  Chores", "  Inbox", "Work"}));

    QList<QUuid> moved;
    // Dropping a snippet does not change the library here; it is passed to this callback. The
    // order of the ids differs between the two sides: the payload names the list first and then
    // the snippet, while the callback gets the snippet, the list it came from and the list it was
    // dropped on.
    sidebar.setOnMoveSnippetToPrompt([&](const QUuid& s, const QUuid& from, const QUuid& to) {
        moved = {s, from, to};
    });
    std::unique_ptr<QMimeData> card(
        SnippetDragMime::mimeData(SnippetDragPayload{idOf("Chores"), idOf("card")}));
    EXPECT_TRUE(drop(card.get(), centreOf(L("notes"))));
    EXPECT_EQ(moved, (QList<QUuid>{idOf("card"), idOf("Chores"), idOf("notes")}));
}

TEST_F(SidebarViewTest, BinPopoverRestoresDeletesAndEmpties)
{
    // With nothing in the Bin the button is switched off and faded, and its tooltip gives the
    // reason.
    QToolButton* bin = view.bottomBar()->binButton();
    EXPECT_FALSE(bin->isEnabled());
    EXPECT_EQ(bin->toolTip(), "Bin (empty)");
    EXPECT_DOUBLE_EQ(view.bottomBar()->binOpacity(), 0.35);

    // Work goes to the Bin as one entry together with its contents, so the popover lists two rows
    // at first and not four.
    sidebar.applyListSelection({F("Work"), L("notes")});
    sidebar.backgroundDelete();
    settle();
    EXPECT_TRUE(bin->isEnabled());
    EXPECT_EQ(bin->toolTip(), "Bin");
    QTest::mouseClick(bin, Qt::LeftButton);
    settle();
    SidebarTrashPopover* popover = view.trashPopover();
    ASSERT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->rowTexts(), (QStringList{"notes", "Work"}));
    EXPECT_FALSE(popover->restoreButton()->isVisible());

    // The row's rectangle is asked for at each click, because opening a folder adds rows and may
    // shift the others.
    auto click = [&](const TrashSelection& entry, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(popover->listViewport(), Qt::LeftButton, modifiers,
                          popover->rowRect(entry).center());
        settle();
    };
    // A plain click on a binned folder selects it and also opens it, which adds the rows for Plans
    // and Old.
    click(TrashSelection::folder(idOf("Work")));
    EXPECT_EQ(popover->rowTexts(), (QStringList{"notes", "Work", "Plans", "Old"}));
    // Shift extends the selection from Work up to notes. That range holds two rows; Plans and Old
    // below Work are not in it, hence "2 items".
    click(TrashSelection::prompt(idOf("notes")), Qt::ShiftModifier);
    ASSERT_TRUE(popover->restoreButton()->isVisible());
    EXPECT_EQ(popover->restoreButton()->text(), "Restore 2 items");
    EXPECT_EQ(popover->deleteButton()->text(), "Delete 2 items permanently");
    EXPECT_EQ(menuTexts(popover->contextMenu(TrashSelection::prompt(idOf("notes")), nullptr)),
              (QStringList{"Restore 2 items", "Delete 2 items permanently"}));

    // Control takes notes out of the selection again and leaves Work. The footer then counts one
    // item. The menu on notes, which is no longer selected, is about that row alone and uses the
    // wording without a count.
    click(TrashSelection::prompt(idOf("notes")), Qt::ControlModifier);
    EXPECT_EQ(popover->deleteButton()->text(), "Delete 1 item permanently");
    EXPECT_EQ(menuTexts(popover->contextMenu(TrashSelection::prompt(idOf("notes")), nullptr)),
              (QStringList{"Restore", "Delete Permanently"}));
    // The footer acts on the selection, so Work is restored. It comes back at the end of the
    // folders, after Home, and not at its former place.
    popover->restoreButton()->click();
    settle();
    EXPECT_EQ(names(h.savedFile()["folders"].toArray(), "name"), (QStringList{"Home", "Work"}));
    // Nothing is selected after the restore, so the footer's button goes away.
    EXPECT_FALSE(popover->restoreButton()->isVisible());

    // notes was left in the Bin. Emptying removes it from the file, and the popover stays open
    // with a single line of text in place of the rows.
    popover->emptyButton()->click();
    settle();
    EXPECT_TRUE(h.savedFile()["trashedPrompts"].toArray().isEmpty());
    EXPECT_EQ(popover->rowTexts(), QStringList{"Bin is empty"});
    EXPECT_FALSE(popover->emptyButton()->isVisible());
    EXPECT_TRUE(popover->isVisible());
}

// The popover opens above the Bin button, at the foot of the screen or high
// on it, and below it only where there is no room above.
TEST_F(SidebarViewTest, TheBinOpensAboveItsButtonWheneverThereIsRoom)
{
    sidebar.applyListSelection({F("Work"), L("notes")});
    sidebar.backgroundDelete();
    const QRect screen = view.screen()->availableGeometry();
    QToolButton* bin = view.bottomBar()->binButton();
    SidebarTrashPopover* popover = view.trashPopover();
    // QRect::bottom() is the last row of pixels inside the rectangle, hence the + 1: on a screen
    // from 0 to 799 the view's top is 800 - 500 = 300 and its foot meets the screen's edge. At the
    // very top of the screen, a view 120 high leaves less than that above its button, so the
    // popover has to go below.
    const struct {
        const char* where;
        int height;
        int top;
        bool above;
    } cases[] = {
        {"at the foot of the screen", 500, screen.bottom() + 1 - 500, true},
        {"high on the screen", 500, screen.top(), true},
        {"too short for the Bin above", 120, screen.top(), false},
    };
    for (const auto& c : cases) {
        view.setGeometry(screen.left(), c.top, 240, c.height);
        settle();
        QTest::mouseClick(bin, Qt::LeftButton);
        settle();
        ASSERT_TRUE(popover->isVisible()) << c.where;
        // The button's place is relative to its parent, so it is turned into screen coordinates
        // before it is compared with the popover's window.
        const QRect button(bin->mapToGlobal(QPoint(0, 0)), bin->size());
        EXPECT_TRUE(screen.contains(popover->geometry())) << c.where;
        if (c.above)
            EXPECT_LT(popover->geometry().bottom(), button.top()) << c.where;
        else
            EXPECT_GT(popover->geometry().top(), button.bottom()) << c.where;
        // Hidden before the next case, so that the next click opens it again and its place is
        // worked out for the moved view.
        popover->hide();
        settle();
    }
}

// The footer a first selection brings and a folder opened leave every row
// where it was, under the pointer for the next click; the footer's texts
// show whole.
TEST_F(SidebarViewTest, TheBinsRowsStayWhereTheyAreWhileItIsOpen)
{
    sidebar.applyListSelection({F("Work"), L("notes")});
    sidebar.backgroundDelete();
    const QRect screen = view.screen()->availableGeometry();
    // With the view near the foot of the screen the popover opens above the button. The frame's
    // height is used so that the window's border fits on the screen too.
    view.move(screen.left(), screen.bottom() - view.frameGeometry().height());
    settle();
    QToolButton* bin = view.bottomBar()->binButton();
    QTest::mouseClick(bin, Qt::LeftButton);
    settle();
    SidebarTrashPopover* popover = view.trashPopover();
    ASSERT_TRUE(popover->isVisible());
    // Needed for the test to mean anything: above the button, a popover that grew to hold its
    // footer with its lower edge fixed would push its rows upwards.
    ASSERT_LT(popover->geometry().bottom(), bin->mapToGlobal(QPoint(0, 0)).y());
    // Where a row begins and how tall it is: the footer may widen the popover.
    auto onScreen = [&](const TrashSelection& entry) {
        const QRect row = popover->rowRect(entry);
        return QRect(popover->listViewport()->mapToGlobal(row.topLeft()), QSize(1, row.height()));
    };
    const TrashSelection notes = TrashSelection::prompt(idOf("notes"));
    const TrashSelection work = TrashSelection::folder(idOf("Work"));
    // These places, taken before the first click, are the reference for both rounds of checks
    // below.
    const QRect notesRow = onScreen(notes);
    const QRect workRow = onScreen(work);
    const int top = popover->geometry().top();

    // The stored rectangle is in screen coordinates and the click wants the viewport's, so the
    // viewport's origin is taken off again. The rectangle is one pixel wide, so the click lands at
    // the row's left edge, halfway down.
    QTest::mouseClick(popover->listViewport(), Qt::LeftButton, {},
                      notesRow.center() - popover->listViewport()->mapToGlobal(QPoint(0, 0)));
    settle();
    ASSERT_TRUE(popover->restoreButton()->isVisible());
    EXPECT_EQ(onScreen(notes), notesRow);
    EXPECT_EQ(onScreen(work), workRow);
    EXPECT_EQ(popover->geometry().top(), top);
    // A button narrower than its size hint would have to cut its text.
    for (QToolButton* button : {popover->restoreButton(), popover->deleteButton()})
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();

    // The place recorded before the first click is used again, as by a pointer aimed at the row
    // earlier. Work is the last row, so the two rows it opens come below it and need not move
    // anything above.
    QTest::mouseClick(popover->listViewport(), Qt::LeftButton, {},
                      workRow.center() - popover->listViewport()->mapToGlobal(QPoint(0, 0)));
    settle();
    EXPECT_EQ(popover->rowTexts(), (QStringList{"notes", "Work", "Plans", "Old"}));
    EXPECT_EQ(onScreen(notes), notesRow);
    EXPECT_EQ(onScreen(work), workRow);
    EXPECT_EQ(popover->geometry().top(), top);
    for (QToolButton* button : {popover->restoreButton(), popover->deleteButton()})
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
}

TEST_F(SidebarViewTest, PlainDoubleClickOpensAndClosesAFolder)
{
    const QPoint work = centreOf(F("Work"));
    // With Control held the double click must leave the folder closed, since that key is for
    // changing the selection.
    QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, Qt::ControlModifier, work);
    settle();
    EXPECT_TRUE(navigation.expandedFolders().isEmpty());
    // The same point serves all the double clicks: Work is the last row, and what it opens appears
    // below it.
    QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, work);
    settle();
    // Both sides are checked, the stored set of open folders and the view itself, as one could
    // change without the other.
    EXPECT_EQ(navigation.expandedFolders(), QSet<QUuid>{idOf("Work")});
    EXPECT_TRUE(tree()->isExpanded(tree()->treeModel()->indexOf(F("Work"))));
    QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, work);
    settle();
    EXPECT_TRUE(navigation.expandedFolders().isEmpty());
}

TEST_F(SidebarViewTest, ClickingAnotherRowWhileRenamingSavesTheName)
{
    sidebar.beginRename(L("notes"));
    settle();
    auto* field = qobject_cast<RenameTextField*>(
        tree()->indexWidget(tree()->treeModel()->indexOf(L("notes"))));
    ASSERT_TRUE(field);
    QTest::keyClicks(field, "Ideas");
    // The library changes under the open field: the rename stays open.
    AppData changed = h.library();
    // "Elsewhere" sorts before both lists, so the row being renamed moves down by one while its
    // field is open.
    changed.loosePrompts.append(list("Elsewhere"));
    h.store().commit(changed);
    settle();
    ASSERT_TRUE(sidebar.isRenaming());
    // The text typed so far is asked of the controller, which has to keep it through the change of
    // rows.
    EXPECT_EQ(sidebar.editingText(), "Ideas");

    // One click does two things: it ends the rename with the typed name saved, and it still
    // selects the row that was clicked. The row's place is read after the new list has shifted it.
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, centreOf(F("Home")));
    settle();
    EXPECT_FALSE(sidebar.isRenaming());
    EXPECT_EQ(names(h.savedFile()["loosePrompts"].toArray(), "title"),
              (QStringList{"Ideas", "Inbox", "Elsewhere"}));
    EXPECT_EQ(navigation.selection(), F("Home"));
}

TEST_F(SidebarViewTest, SortMenuWritesTheSharedSetting)
{
    QMenu* menu = view.bottomBar()->sortButton()->menu();
    // The menu is never opened on screen here, so the signal is sent by hand; what the menu
    // prepares on it is then done before its entries are read.
    emit menu->aboutToShow();
    QStringList checked;
    QAction* foldersOnTop = nullptr;
    for (QAction* action : menu->actions()) {
        // The chosen entries are the ones that carry an icon; the test does not ask the actions
        // whether they are checked.
        if (!action->icon().isNull())
            checked.append(action->text());
        if (action->text() == "Folders on top")
            foldersOnTop = action;
    }
    EXPECT_EQ(checked, (QStringList{"Name", "Ascending", "Folders on bottom"}));
    ASSERT_TRUE(foldersOnTop);
    foldersOnTop->trigger();
    settle();
    // The choice is stored in the preferences as text, and the tree follows the same setting
    // without being told separately.
    EXPECT_EQ(h.preferences().string("treeFolderPosition"), "foldersOnTop");
    EXPECT_EQ(visibleTexts(*tree()), (QStringList{"Home", "Work", "Inbox", "notes"}));
}

TEST_F(SidebarViewTest, EscapeReachingTheTreeDiscardsTheRename)
{
    sidebar.beginRename(F("Home"));
    settle();
    // The text is set on the controller, so there is an unsaved name for Escape to discard.
    sidebar.setEditingText("House");
    // The key goes to the tree. There it drops the new name, whereas Escape inside the rename
    // field saves it.
    QTest::keyClick(tree(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(sidebar.isRenaming());
    EXPECT_EQ(h.library(), viewLibrary());
    // The row has gone back to plain drawing, with no field left on top of it.
    EXPECT_FALSE(tree()->indexWidget(tree()->treeModel()->indexOf(F("Home"))));
}

// The selected row stands out from the column in the light and the dark
// palette alike.
TEST_F(SidebarViewTest, TheSelectedRowStandsOutInLightAndDark)
{
    // The palette belongs to the whole application, so it is kept here and put back at the end for
    // the tests that follow.
    const QPalette before = QApplication::palette();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QApplication::setPalette(dark ? PaletteAppearance::darkPalette()
                                      : QApplication::style()->standardPalette());
        settle();
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, centreOf(L("notes")));
        settle();
        ASSERT_EQ(navigation.selection(), L("notes"));
        const QImage shot = tree()->viewport()->grab().toImage();
        // Right of the names, where only the row's fill is drawn.
        const QRect selected = tree()->visualRect(tree()->treeModel()->indexOf(L("notes")));
        const QRect plain = tree()->visualRect(tree()->treeModel()->indexOf(L("Inbox")));
        // Both rows are sampled at the same distance from the right edge, so the two colours
        // differ by the selection alone.
        const int x = selected.right() - 12;
        const int fill = shot.pixelColor(x, selected.center().y()).lightness();
        const int column = shot.pixelColor(x, plain.center().y()).lightness();
        // Lightness runs from 0 to 255. The distance is taken without its sign, because the fill
        // may be lighter or darker than the column.
        EXPECT_GE(std::abs(fill - column), 30) << "fill " << fill << ", column " << column;
    }
    QApplication::setPalette(before);
}

// The drawn icons of the rows and of the strip under the tree take the ink
// of the palette in force, also after the palette changed under them.
TEST_F(SidebarViewTest, IconsFollowThePaletteInForce)
{
    const QPalette before = QApplication::palette();
    // Gives the lightness of the lightest pixel that is nearly opaque; the half-transparent edges
    // of the strokes are passed over. If the area holds no such pixel the result is -1, so an
    // empty icon cannot pass for one with light ink.
    const auto lightestInk = [](const QImage& image, const QRect& area) {
        int lightest = -1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() > 200)
                    lightest = std::max(lightest, pixel.lightness());
            }
        }
        return lightest;
    };
    // Dark comes first, then light, with the same widgets alive throughout, so the icons have to
    // change with the palette and cannot be drawn once for good.
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QApplication::setPalette(dark ? PaletteAppearance::darkPalette()
                                      : QApplication::style()->standardPalette());
        settle();
        // The text colour of the palette is the ink the icons should have. The check allows a
        // distance of 40, so small differences in drawing do not matter.
        const int ink = QApplication::palette().color(QPalette::WindowText).lightness();
        for (QToolButton* button : {view.bottomBar()->addButton(), view.bottomBar()->sortButton(),
                                    view.bottomBar()->binButton()}) {
            const QImage icon = button->icon().pixmap(32, 32).toImage();
            EXPECT_NEAR(lightestInk(icon, icon.rect()), ink, 40) << button->text().toStdString();
        }
        const QImage shot = tree()->viewport()->grab().toImage();
        const QRect row = tree()->visualRect(tree()->treeModel()->indexOf(L("Inbox")));
        // The icon's pixel that stands out most from the row's ground.
        const int ground = shot.pixelColor(row.right() - 4, row.center().y()).lightness();
        // Starts at the ground itself, a distance of 0, so any pixel that differs replaces it. If
        // no icon were drawn, the value would stay at the ground's lightness and the check would
        // fail: a dark ground is not above 128, although dark is true.
        int rowInk = ground;
        for (int y = row.top(); y <= row.bottom(); ++y) {
            // The search covers the row's first 30 pixels, which keeps most of the name out of it.
            for (int x = row.left(); x < row.left() + 30; ++x) {
                const int lightness = shot.pixelColor(x, y).lightness();
                if (std::abs(lightness - ground) > std::abs(rowInk - ground))
                    rowInk = lightness;
            }
        }
        EXPECT_EQ(rowInk > 128, dark) << "ink " << rowInk << " on " << ground;
    }
    QApplication::setPalette(before);
}

// A row a drag hovers over is lit in the accent colour, though the tree's own
// selection highlight is switched off.
TEST_F(SidebarViewTest, TheDropTargetRowIsLitInTheAccentColour)
{
    settle();
    const QRect row = tree()->visualRect(tree()->treeModel()->indexOf(L("Inbox")));
    // The target is set on the controller directly, so the drawing is tested without a real drag.
    sidebar.setDropTarget(L("Inbox"), true);
    settle();
    // On the border, right of the name.
    const QColor lit =
        tree()->viewport()->grab().toImage().pixelColor(row.right() - 12, row.top() + 2);
    // The accent must have a clear colour of its own, because a grey has no usable hue to compare.
    // Hue is compared and not the exact colour, so the row may be lit in a paler or darker shade.
    const QColor accent = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    ASSERT_GT(accent.hsvSaturation(), 100);
    EXPECT_GT(lit.hsvSaturation(), 100) << "lit " << lit.name().toStdString();
    EXPECT_LE(std::abs(lit.hsvHue() - accent.hsvHue()), 10)
        << "lit " << lit.name().toStdString() << ", accent " << accent.name().toStdString();
    sidebar.setDropTarget(L("Inbox"), false);
}

// A Bin of thousands is drawn row by row as its rows come on screen: the
// popover holds the widgets of its frame alone, also after a click.
TEST(SidebarBinScaleTest, ALargeBinMakesNoWidgetPerEntry)
{
    AppData library;
    // Each snippet gets its own id and a time one second after the one before, so no two entries
    // are alike.
    for (int i = 0; i < 3000; ++i)
        library.trashedSnippets.append(
            trashed(QStringLiteral("s%1").arg(i), "Inbox", i, t0.addSecs(i)));
    ControllerHarness h{library};
    SidebarIcons icons;
    QWidget window;
    auto* anchor = new QToolButton(&window);
    window.show();
    // Declared after the window that is its parent, so it is destroyed first and takes itself off
    // the window's children. In the other order the window would try to delete an object that
    // lives on the stack.
    SidebarTrashPopover popover(
        h.bin(), icons, [](const QString& line) { return line; }, &window);
    popover.showAt(anchor);
    QCoreApplication::processEvents();
    // The 3000 snippets and one further row are all listed, so the low number of widgets below
    // does not come from rows left out.
    EXPECT_EQ(popover.rowTexts().size(), 3001);
    EXPECT_LT(popover.findChildren<QWidget*>().size(), 50);

    // Selects one entry and adds a second one far away from it. Marking them must not create
    // widgets for the rows, nor for those in between.
    h.bin().selectTrashItem(TrashSelection::snippet(idOf("s1500")));
    h.bin().toggleTrashItem(TrashSelection::snippet(idOf("s20")));
    QCoreApplication::processEvents();
    EXPECT_LT(popover.findChildren<QWidget*>().size(), 50);
}
