// The tree's rows are built again only when what they show changed: folders
// and lists, their names, order keys and nesting, not the snippets in them.
#include "sidebar/SidebarTreeModel.h"

#include "LibraryFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace fixture;

TEST(SidebarTreeModelTest, RowsAreRebuiltOnlyWhenWhatTheyShowChanged)
{
    const AppData start = [] {
        AppData library;
        library.folders = {folder(QStringLiteral("Work"),
                                  {list(QStringLiteral("Plans"), {snippet(QStringLiteral("a"))})})};
        library.loosePrompts = {list(QStringLiteral("Inbox"), {snippet(QStringLiteral("b"))})};
        return library;
    }();
    const struct {
        const char* change;
        std::function<void(AppData&)> apply;
        bool rebuilt;
    } cases[] = {
        {"a snippet's text", [](AppData& d) { d.loosePrompts[0].snippets[0].content = "typed"; },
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
        SidebarTreeModel model;
        const SidebarDisplay::DisplayState state;
        ASSERT_TRUE(model.rebuild(start, state));
        AppData changed = start;
        c.apply(changed);
        EXPECT_EQ(model.rebuild(changed, state), c.rebuilt) << c.change;
    }
}
