// The library writes agents make: destinations, normalisation, review marks,
// the app-port check and the order in which errors win.
#include "agent/MCPLibraryWrite.h"
#include "agent/MCPToolArguments.h"
#include "library/LibraryTree.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace MCPLibraryWrite;

namespace {

// Runs the create, update and move writes, and their undo, against a small in-memory library and
// compares the resulting data, the returned result and the exact error texts. The fixture holds
// the library along with separate copies of its snippets, so a test can name a snippet by id and
// compare it with its state before the write. Writes change the library passed to them and return
// either a result or an error; the tests unwrap the result with value() or turn the error into
// text. The time is a fixed argument, which keeps expected data reproducible.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1741357530, Qt::UTC);

Snippet snippet(const QString& content, bool needsReview = false)
{
    Snippet s;
    s.id = QUuid::createUuid();
    s.content = content;
    s.needsReview = needsReview;
    return s;
}

// The command holds {{port}} and no literal number, so the port this app occupies comes from
// appRun alone. That is what lets the collision cases rely on 5173 and 5174 being taken.
Snippet app(int port)
{
    Snippet s = snippet(QStringLiteral("npm run dev -- --port {{port}}"));
    s.launchTarget = LaunchTarget::terminal;
    s.appRun = AppRun{"~/app", port, std::nullopt};
    return s;
}

Prompt list(const QString& title, QList<Snippet> snippets = {})
{
    return Prompt{QUuid::createUuid(), title, std::move(snippets), {}};
}

Folder folder(const QString& name, QList<Prompt> lists, QList<Folder> subfolders = {})
{
    Folder f;
    f.id = QUuid::createUuid();
    f.name = name;
    f.prompts = std::move(lists);
    f.subfolders = std::move(subfolders);
    return f;
}

// A loose list "Notes" with one reviewed snippet; a folder "Work" holding a
// list "Apps" with two apps (5173, 5174) and a subfolder with a list "Ideas".
struct Library {
    AppData data;
    // These three are declared after data but initialised before the constructor body runs, so the
    // body can copy them into the lists. They stay as built when a write changes data, which makes
    // them the reference for "unchanged".
    Snippet note = snippet("hello");
    Snippet app1 = app(5173);
    Snippet app2 = app(5174);

    Library()
    {
        data.loosePrompts = {list("Notes", {note})};
        data.folders = {
            folder("Work", {list("Apps", {app1, app2})}, {folder("Deep", {list("Ideas")})})};
    }
    // The accessors go by position, so they hold as long as new lists and folders are added behind
    // the existing ones. Call them again after a write instead of keeping a reference, as growing
    // a QList can move its elements.
    const Prompt& notes() const { return data.loosePrompts[0]; }
    const Prompt& apps() const { return data.folders[0].prompts[0]; }
    const Prompt& ideas() const { return data.folders[0].subfolders[0].prompts[0]; }
};

// Success gives an empty string, so a write that should have been refused shows up as a mismatch
// against the expected message.
template <class F> QString errorOf(F&& f)
{
    const Written written = f();
    return written ? QString() : written.error().description();
}

CreateRequest createRequest(const QString& content)
{
    CreateRequest r;
    r.content = content;
    return r;
}

TEST(LibraryWriteTest, CreateGoesToTheInboxByDefault)
{
    Library lib;
    const WriteResult first = create(createRequest("one"), lib.data, kNow).value();
    // The fixture starts with one loose list, so two means the inbox was added; the second create
    // below must leave the count at two.
    ASSERT_EQ(lib.data.loosePrompts.size(), 2);
    const Prompt& inbox = lib.data.loosePrompts.last();
    EXPECT_EQ(inbox.title, "AI Inbox");
    EXPECT_EQ(first.listID, inbox.id);
    EXPECT_EQ(first.listTitle, "AI Inbox");
    EXPECT_EQ(inbox.snippets, QList<Snippet>{first.snippet});
    EXPECT_TRUE(first.snippet.needsReview);

    // Renaming the inbox to another letter case checks that it is found again by a
    // case-insensitive title match, and that the result reports the title as stored, not the
    // default spelling.
    lib.data.loosePrompts.last().title = "ai INBOX";
    const WriteResult second = create(createRequest("two"), lib.data, kNow).value();
    EXPECT_EQ(lib.data.loosePrompts.size(), 2);
    EXPECT_EQ(second.listID, inbox.id);
    EXPECT_EQ(second.listTitle, "ai INBOX");
    EXPECT_EQ(lib.data.loosePrompts.last().snippets.size(), 2);
}

TEST(LibraryWriteTest, CreateByNameFindsOrMakesTheList)
{
    {
        Library lib;
        CreateRequest r = createRequest("x");
        // The padding must be trimmed from both names before they are matched or stored; otherwise
        // the list would be titled with its spaces.
        r.listName = "  Fresh  ";
        r.folder = " New Folder ";
        const WriteResult result = create(r, lib.data, kNow).value();
        ASSERT_EQ(lib.data.folders.size(), 2);
        const Folder& made = lib.data.folders.last();
        EXPECT_EQ(made.name, "New Folder");
        ASSERT_EQ(made.prompts.size(), 1);
        EXPECT_EQ(made.prompts[0].title, "Fresh");
        EXPECT_EQ(made.prompts[0].snippets.size(), 1);
        EXPECT_EQ(result.listTitle, "Fresh");
    }
    {
        // An existing list, found in any letter case, wherever it is.
        Library lib;
        CreateRequest r = createRequest("x");
        r.listName = "ideas";
        // The folder is a decoy: the name matches a list two levels down, so the folder is not
        // used and "Elsewhere" must not be created.
        r.folder = "Elsewhere";
        const WriteResult result = create(r, lib.data, kNow).value();
        EXPECT_EQ(result.listID, lib.ideas().id);
        EXPECT_EQ(result.listTitle, "Ideas");
        EXPECT_EQ(lib.ideas().snippets.size(), 1);
        EXPECT_EQ(lib.data.folders.size(), 1);
    }
    {
        // A list created by name joins an existing top-level folder.
        Library lib;
        CreateRequest r = createRequest("x");
        r.listName = "Drafts";
        // Folder names match in any letter case too, so "work" resolves to "Work" and the count
        // stays at one. The new list goes behind "Apps".
        r.folder = "work";
        create(r, lib.data, kNow);
        ASSERT_EQ(lib.data.folders.size(), 1);
        EXPECT_EQ(lib.data.folders[0].prompts.last().title, "Drafts");
    }
    {
        // An unknown list id falls back to the inbox for a create.
        Library lib;
        CreateRequest r = createRequest("x");
        // A create tolerates a stale id, while a move with an unknown list id is an error, as the
        // Errors test shows.
        r.listID = QUuid::createUuid();
        EXPECT_EQ(create(r, lib.data, kNow)->listTitle, "AI Inbox");
    }
}

TEST(LibraryWriteTest, CreateNormalisesContentAndDescription)
{
    Library lib;
    CreateRequest r =
        createRequest(":::description\nFirst line\nsecond line\n:::\nBody {{Client Name}}");
    // Competes with the description block at the head of the content. The block wins, its two
    // lines are joined by a space, and the fences are cut from the stored content.
    r.description = "ignored";
    const WriteResult withBlock = create(r, lib.data, kNow).value();
    EXPECT_EQ(withBlock.snippet.description, "First line second line");
    EXPECT_EQ(withBlock.snippet.content, "Body {{Client Name}}");
    ASSERT_EQ(withBlock.snippet.customVariables.size(), 1);
    // The key is derived from the placeholder's text: "Client Name" is lowercased and its space
    // becomes an underscore, while the content keeps the original spelling.
    EXPECT_EQ(withBlock.snippet.customVariables[0].key, "client_name");

    CreateRequest plain = createRequest("  kept as sent\r\n");
    // Runs of line breaks collapse to one space, but the double space inside a line survives,
    // giving "a  b c". Content without a block is stored as sent, including its outer spaces and
    // CRLF.
    plain.description = "a  b\n\nc";
    const WriteResult kept = create(plain, lib.data, kNow).value();
    EXPECT_EQ(kept.snippet.content, "  kept as sent\r\n");
    EXPECT_EQ(kept.snippet.description, "a  b c");
}

TEST(LibraryWriteTest, Errors)
{
    const QUuid unknown = QUuid::createUuid();
    const QString unknownText = MCPToolHandlers::uuidString(unknown);
    // Several cases carry more than one mistake, to pin which error is reported. The messages are
    // compared in full, so any rewording has to be made here as well.
    const std::pair<std::function<Written(AppData&)>, QString> cases[] = {
        {[](AppData& d) { return create(createRequest(" \n\t "), d, kNow); },
         "Snippet content is empty after normalization; nothing to save."},
        {[](AppData& d) {
             // The content is not blank as sent; it becomes empty once the description block has
             // been taken out, so the emptiness check has to come after that step.
             return create(createRequest(":::description\nOnly this\n:::"), d, kNow);
         },
         "Snippet content is empty after normalization; nothing to save."},
        {[&](AppData& d) {
             // The id is unknown as well, yet the missing fields are reported: that check comes
             // before the snippet lookup.
             return update({unknown, {}, {}, {}, {}}, d, kNow);
         },
         "Nothing to update: pass content, description, launch_target, and/or app_run."},
        {[&](AppData& d) {
             return update({unknown, "x", {}, {}, {}}, d, kNow);
         },
         "No snippet found with id " + unknownText + "."},
        {[&](AppData& d) {
             // A list name of blanks counts as no destination, and this is reported ahead of the
             // unknown snippet id.
             return move({unknown, {}, "   ", {}}, d, kNow);
         },
         "A destination list is required: pass list_id or list_name."},
        {[&](AppData& d) {
             return move({unknown, {}, "Notes", {}}, d, kNow);
         },
         "No snippet found with id " + unknownText + "."},
        {[&](AppData& d) {
             // The snippet exists here, so the unknown list is what fails. No fallback to the
             // inbox takes place for a move.
             return move({d.loosePrompts[0].snippets[0].id, unknown, {}, {}}, d, kNow);
         },
         "No list found with id " + unknownText + "."},
        {[](AppData& d) {
             CreateRequest r = createRequest("npm start");
             r.appRun = AppRun{"~/x", 3000, {}};
             // Folder and port are both given and 3000 is free in the fixture, so the launch
             // target is the one thing left to refuse.
             r.launchTarget = LaunchTarget::claude;
             return create(r, d, kNow);
         },
         "`app_run` needs a `folder` (absolute path or ~/…) and a port: written in the start "
         "command (--port 5173), or `{{port}}` in the command with `app_run.port` as the "
         "preferred port, or just `app_run.port`. A `stop_command` instead of a port also works. "
         "App snippets also need launch_target terminal."},
        {[](AppData& d) {
             CreateRequest r = createRequest("vite --port {{port}}");
             // 5173 belongs to the first app and 5174 to the second, so the search upward for a
             // suggestion ends at 5175.
             r.appRun = AppRun{"~/x", 5173, {}};
             r.launchTarget = LaunchTarget::terminal;
             return create(r, d, kNow);
         },
         "Port 5173 already belongs to another app in this library. Use a free one, such as "
         "5175, and put it in the start command too."},
        {[](AppData& d) {
             // The port written in the command counts, not app_run.port.
             CreateRequest r = createRequest("npx vite --port 5174");
             r.appRun = AppRun{"~/x", 9000, {}};
             r.launchTarget = LaunchTarget::terminal;
             return create(r, d, kNow);
         },
         "Port 5174 already belongs to another app in this library. Use a free one, such as "
         "5175, and put it in the start command too."},
    };
    for (const auto& [write, message] : cases) {
        // A fresh library for each case keeps one write from affecting the next, and the cases
        // read ids from the library they are handed.
        Library lib;
        EXPECT_EQ(errorOf([&] { return write(lib.data); }), message);
    }
}

TEST(LibraryWriteTest, RefusedAppCreatesNoListOrFolder)
{
    Library lib;
    const AppData before = lib.data;
    CreateRequest r = createRequest("npm run dev");
    // An empty folder and no port make the app incomplete. The list and folder names are both new,
    // so creating them before the app check would leave traces in the library.
    r.appRun = AppRun{"", {}, {}};
    r.launchTarget = LaunchTarget::terminal;
    r.listName = "Brand new";
    r.folder = "Brand new folder";
    EXPECT_FALSE(create(r, lib.data, kNow).has_value());
    // Compares the whole library, which catches a stray empty list or folder as well as a saved
    // snippet.
    EXPECT_EQ(lib.data, before);
}

TEST(LibraryWriteTest, SuggestedPortWrapsToThreeThousand)
{
    EXPECT_EQ(suggestedPort(5173, {5173, 5174}), 5175);
    // The search goes upward from the given port and continues at 3000 after 65535. With 3000 and
    // 3001 taken as well it ends at 3002, and 65535 itself is still offered when it is free.
    EXPECT_EQ(suggestedPort(65535, {65535}), 3000);
    EXPECT_EQ(suggestedPort(65535, {65535, 3000, 3001}), 3002);
    EXPECT_EQ(suggestedPort(65534, {65534}), 65535);
}

TEST(LibraryWriteTest, UpdateMarksForReviewOnlyForWhatAnAgentCouldLaunch)
{
    Library lib;
    // The fields are id, content, description, launch target and app settings. An empty one means
    // "not passed" and leaves the stored value alone.
    UpdateRequest descriptionOnly{lib.note.id, {}, "New\ndescription", {}, {}};
    const WriteResult d = update(descriptionOnly, lib.data, kNow).value();
    EXPECT_FALSE(d.snippet.needsReview);
    EXPECT_EQ(d.snippet.description, "New description");
    EXPECT_EQ(d.snippet.content, "hello");
    // The returned snippet must equal the stored one, so a caller can report the result without
    // looking it up again.
    EXPECT_EQ(lib.notes().snippets[0], d.snippet);

    UpdateRequest content{lib.note.id, "Hi {{name}}", {}, {}, {}};
    const WriteResult c = update(content, lib.data, kNow).value();
    EXPECT_TRUE(c.snippet.needsReview);
    EXPECT_EQ(c.snippet.description, "New description"); // kept
    // The variables are worked out anew from the changed content: "hello" had no placeholder, "Hi
    // {{name}}" has one.
    EXPECT_EQ(c.snippet.customVariables.size(), 1);
    EXPECT_EQ(c.listID, lib.notes().id);
    EXPECT_EQ(c.listTitle, "Notes");

    UpdateRequest target{lib.note.id, {}, {}, std::optional<LaunchTarget>(LaunchTarget::codex), {}};
    EXPECT_EQ(update(target, lib.data, kNow)->snippet.launchTarget, LaunchTarget::codex);
    // Two levels of optional tell "clear" from "not passed". The typed empty optional fills the
    // outer level with an empty inner one, which clears the target; a bare {} would leave the
    // outer level empty.
    UpdateRequest clear{lib.note.id, {}, {}, std::optional<LaunchTarget>(), {}};
    EXPECT_EQ(update(clear, lib.data, kNow)->snippet.launchTarget, std::nullopt);
}

TEST(LibraryWriteTest, UpdateKeepsTheAppsOwnPortAndChecksEveryUpdate)
{
    Library lib;
    // The app keeps its port: it never collides with itself.
    UpdateRequest retitle{lib.app1.id, {}, "Dev server", {}, {}};
    // The update touches just the description, but the app is checked all the same, with its own
    // 5173 among the ports in the library. Without leaving itself out, every edit of an app would
    // be refused.
    EXPECT_EQ(update(retitle, lib.data, kNow)->snippet.description, "Dev server");
    // Removing the launch target of an app leaves it incomplete.
    UpdateRequest noTarget{lib.app1.id, {}, {}, std::optional<LaunchTarget>(), {}};
    // The first eight characters are enough to tell the incomplete-app message from the port
    // collision, which starts with "Port".
    EXPECT_EQ(errorOf([&] { return update(noTarget, lib.data, kNow); }).left(8), "`app_run");
    // Removing the app settings turns it back into a plain snippet.
    UpdateRequest plain{
        lib.app1.id, {}, {}, std::optional<LaunchTarget>(), std::optional<AppRun>()};
    // Both settings are cleared in one update because the check looks at the resulting snippet;
    // clearing the target alone was refused just above.
    const WriteResult r = update(plain, lib.data, kNow).value();
    EXPECT_FALSE(r.snippet.appRun);
    EXPECT_TRUE(r.snippet.needsReview);
}

TEST(LibraryWriteTest, MoveAppendsToTheDestination)
{
    Library lib;
    const WriteResult moved = move({lib.note.id, lib.ideas().id, {}, {}}, lib.data, kNow).value();
    EXPECT_TRUE(lib.notes().snippets.isEmpty());
    // Comparing with the fixture's copy shows that the whole snippet, id included, arrived
    // unaltered.
    EXPECT_EQ(lib.ideas().snippets, QList<Snippet>{lib.note});
    EXPECT_EQ(moved.listTitle, "Ideas");
    EXPECT_FALSE(moved.snippet.needsReview); // a move leaves the mark alone

    // Already there: nothing changes.
    const AppData before = lib.data;
    // The destination is matched by name in another letter case and turns out to be the current
    // list. The move still succeeds and names that list, so repeating a move is harmless.
    const WriteResult same = move({lib.note.id, {}, "IDEAS", {}}, lib.data, kNow).value();
    EXPECT_EQ(lib.data, before);
    EXPECT_EQ(same.listID, lib.ideas().id);

    // By a new name inside a new folder.
    const WriteResult created = move({lib.app1.id, {}, "Filed", "Archive"}, lib.data, kNow).value();
    EXPECT_EQ(lib.data.folders.last().name, "Archive");
    EXPECT_EQ(lib.data.folders.last().prompts[0].snippets, QList<Snippet>{lib.app1});
    EXPECT_EQ(created.listTitle, "Filed");
    EXPECT_EQ(lib.apps().snippets, QList<Snippet>{lib.app2});
}

// A write taken back after others changed the library: what the write did
// goes, while it is as the write left it; what anybody changed since stays.
TEST(LibraryWriteTest, TakeBackLeavesWhatChangedSince)
{
    using Edit = std::function<void(Library&, AppData&, const WriteResult&)>;
    // The user's edits go through LibraryTree directly, not through the agent's update, so they
    // set no review mark that would blur the comparison.
    const auto setContent = [](AppData& library, const QUuid& id, const QString& content) {
        LibraryTree::changeSnippet(library, id, [&](Snippet& s) { s.content = content; });
    };
    const auto setDescription = [](AppData& library, const QUuid& id) {
        LibraryTree::changeSnippet(library, id, [](Snippet& s) { s.description = "User's"; });
    };
    const struct {
        const char* name;
        // The write changes the AppData it is given; the Library argument serves to look up ids
        // and stays in its original state.
        std::function<Written(Library&, AppData&)> write;
        Edit since;    // the user's edit after the write
        Edit expected; // applied to the library before the write
    } cases[] = {
        {"an update, untouched since",
         [](Library& lib, AppData& d) {
             return update({lib.note.id, "agent's", {}, {}, {}}, d, kNow);
         },
         [](Library&, AppData&, const WriteResult&) {},
         [](Library&, AppData&, const WriteResult&) {}},
        {"an update, another field changed since",
         [](Library& lib, AppData& d) {
             // The agent changed the content and the user the description, so taking back is per
             // field: the content returns to "hello" and "User's" stays.
             return update({lib.note.id, "agent's", {}, {}, {}}, d, kNow);
         },
         [&](Library& lib, AppData& d, const WriteResult&) { setDescription(d, lib.note.id); },
         [&](Library& lib, AppData& d, const WriteResult&) { setDescription(d, lib.note.id); }},
        {"an update, its field changed since",
         [](Library& lib, AppData& d) {
             return update({lib.note.id, "agent's", {}, {}, {}}, d, kNow);
         },
         [&](Library& lib, AppData& d, const WriteResult&) {
             // The field no longer holds what the agent wrote, so it must not be reset to "hello",
             // or the user's text would be lost.
             setContent(d, lib.note.id, "user's");
         },
         [&](Library& lib, AppData& d, const WriteResult&) {
             setContent(d, lib.note.id, "user's");
         }},
        {"a create into a new list in a new folder",
         [](Library&, AppData& d) {
             CreateRequest r = createRequest("agent's");
             // List and folder are both made by this write, so both have to go again along with
             // the snippet.
             r.listName = "New";
             r.folder = "Box";
             return create(r, d, kNow);
         },
         [](Library&, AppData&, const WriteResult&) {},
         [](Library&, AppData&, const WriteResult&) {}},
        {"a create whose snippet the user changed since",
         [](Library&, AppData& d) { return create(createRequest("agent's"), d, kNow); },
         [&](Library&, AppData& d, const WriteResult& w) { setContent(d, w.snippet.id, "user's"); },
         [&](Library&, AppData& d, const WriteResult& w) {
             // An edited snippet survives whole, with the review mark the create gave it, and the
             // list made for it must survive too. The expected inbox is therefore rebuilt with the
             // write's own list id, title and time.
             Snippet kept = w.snippet;
             kept.content = QStringLiteral("user's");
             d.loosePrompts.append(Prompt{w.listID, w.listTitle, {kept}, kNow});
         }},
        {"a move, untouched since",
         [](Library& lib, AppData& d) {
             return move({lib.note.id, lib.apps().id, {}, {}}, d, kNow);
         },
         [](Library&, AppData&, const WriteResult&) {},
         [](Library&, AppData&, const WriteResult&) {}},
        {"a move into a new list, moved on by the user",
         [](Library& lib, AppData& d) {
             return move({lib.note.id, {}, "Elsewhere", {}}, d, kNow);
         },
         [](Library& lib, AppData& d, const WriteResult& w) {
             // The user's move empties the list the agent made. Taking back then removes that list
             // but leaves the snippet in "Ideas" and does not return it to "Notes".
             LibraryTree::moveSnippet(d, lib.note.id, w.listID, lib.ideas().id, std::nullopt);
         },
         [](Library& lib, AppData& d, const WriteResult&) {
             LibraryTree::moveSnippet(d, lib.note.id, lib.notes().id, lib.ideas().id, std::nullopt);
         }},
    };
    for (const auto& c : cases) {
        Library lib;
        // Four states are kept apart: before and after the write, the library with the user's
        // later edit, and a copy of that taken just before the undo. Comparing before with after
        // shows what the write did; comparing after with the library shows what has changed since.
        const AppData before = lib.data;
        AppData after = before;
        const Written written = c.write(lib, after);
        ASSERT_TRUE(written) << c.name;
        AppData library = after;
        c.since(lib, library, *written);
        const AppData edited = library;
        const LibraryChange change = takeBack(library, before, after, *written);
        AppData expected = before;
        c.expected(lib, expected, *written);
        EXPECT_EQ(library, expected) << c.name;
        // The returned change must be truthy exactly when the undo altered something. In the case
        // where the user rewrote the same field nothing is left to undo, so it has to be false.
        EXPECT_EQ(bool(change), library != edited) << c.name;
    }
}

} // namespace
