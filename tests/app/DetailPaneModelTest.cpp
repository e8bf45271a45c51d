// The detail pane's working copy: what a user's edit saves, what opening a
// snippet must never do, changes made elsewhere while the snippet is open,
// modes and popovers, and the code-block text.
#include "DetailFixture.h"

#include "app/DetailPaneModel.h"
#include "library/LibraryTree.h"
#include "template/StaticBlock.h"

#include <QFile>
#include <QSignalSpy>

using namespace detailtest;

namespace {

// Adds the pane's model to the fixture. Tests drive `window` to open and close the editor, call
// `model` as the editor would, and read the results back from the store.
class DetailPaneModelTest : public DetailFixture {
protected:
    // The model is made last because it takes the window state and the card actions that start()
    // creates.
    void open(AppData library)
    {
        start(library);
        model = std::make_unique<DetailPaneModel>(*window, *actions, clipboard);
    }
    bool dataFileWritten() const
    {
        // Without this wait a missing file could just mean that a save was still under way.
        store->waitForSaves();
        return QFile::exists(dir.filePath(QStringLiteral("data.json")));
    }
    // Gives a copy, or nothing when the snippet has left the library, so tests can ask about
    // deleted ones too.
    std::optional<Snippet> stored(const QUuid& id) const
    {
        if (auto found = store->value().findSnippet(id))
            return found->snippet;
        return std::nullopt;
    }

    std::unique_ptr<DetailPaneModel> model;
};

// Blank text creates nothing. The first visible character creates the snippet with the whitespace
// typed before it, and later text goes to that same snippet, so the list ends with two entries and
// not three.
TEST_F(DetailPaneModelTest, NewSnippetIsCreatedByTheFirstVisibleCharacterAndSavedAfterwards)
{
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {snippet(QStringLiteral("first"))})};
    open(library);
    window->showCreateSnippet();
    ASSERT_TRUE(window->isEditingSnippet());

    model->setSnippetContent(QStringLiteral("  \n\t"));
    EXPECT_EQ(contents(), QStringList{QStringLiteral("first")});
    EXPECT_FALSE(model->editingSnippetID());

    model->setSnippetContent(QStringLiteral("  \n\tH"));
    ASSERT_TRUE(model->editingSnippetID());
    EXPECT_EQ(contents(), (QStringList{QStringLiteral("first"), QStringLiteral("  \n\tH")}));

    model->setSnippetContent(QStringLiteral("  \n\tHi"));
    EXPECT_EQ(contents().last(), QStringLiteral("  \n\tHi"));
    EXPECT_EQ(firstList().snippets.size(), 2);
}

// One keystroke must give one change, naming the snippet and its list, and the model must not take
// its own commit for someone else's.
TEST_F(DetailPaneModelTest, AKeystrokeIsCommittedAsAnEditOfItsSnippetAlone)
{
    const Snippet open_ = snippet(QStringLiteral("draft"));
    const Prompt inbox = list(QStringLiteral("Inbox"), {open_});
    AppData library;
    library.loosePrompts = {inbox};
    open(library);
    window->editSnippet(open_, false);
    // Both spies start after the snippet is opened, so they count the keystroke alone.
    QSignalSpy changes(store.get(), &LibraryStore::changed);
    QSignalSpy elsewhere(model.get(), &DetailPaneModel::workingCopyChangedElsewhere);

    model->setSnippetContent(QStringLiteral("draft!"));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.first().first().value<LibraryChange>(),
              LibraryChange::snippetEdited(open_.id, inbox.id));
    EXPECT_EQ(elsewhere.count(), 0);
}

// An agent adds a snippet to the list while a new one is written in it: the
// variable typed next goes to the new snippet, not to the list's last.
TEST_F(DetailPaneModelTest, AVariableTypedIntoANewSnippetIsRegisteredOnIt)
{
    AppData library;
    const Prompt inbox = list(QStringLiteral("Inbox"), {snippet(QStringLiteral("other"))});
    library.loosePrompts = {inbox};
    open(library);
    window->showCreateSnippet();
    // Before the new snippet exists there is nothing to register on.
    model->registerCustomVariable(QStringLiteral("early"));
    model->setSnippetContent(QStringLiteral("Hi"));
    ASSERT_TRUE(model->editingSnippetID());
    const QUuid written = *model->editingSnippetID();

    // The agent's snippet is appended behind the new one, which leaves the order "other", "Hi",
    // "from an agent". The snippet being written is now at index 1, so code that picked the last
    // one would be caught.
    AppData withAgents = store->value();
    const LibraryChange added = LibraryTree::insertSnippet(
        withAgents, snippet(QStringLiteral("from an agent")), inbox.id, std::nullopt);
    store->commit(withAgents, added);
    model->setSnippetContent(QStringLiteral("Hi {{newvar}} "));
    // The typed form carries the input type in brackets: it is registered with the key `newvar`
    // and the type textarea.
    model->registerCustomVariable(QStringLiteral("newvar[[textarea]]"));

    const QList<Snippet>& snippets = firstList().snippets;
    ASSERT_EQ(snippets.size(), 3);
    EXPECT_EQ(snippets[1].id, written);
    // A size of one also shows that "early", typed before the snippet existed, was dropped and not
    // kept for later.
    ASSERT_EQ(snippets[1].customVariables.size(), 1);
    EXPECT_EQ(snippets[1].customVariables[0].key, QStringLiteral("newvar"));
    EXPECT_EQ(snippets[1].customVariables[0].inputType, VariableInputType::textarea);
    EXPECT_TRUE(snippets[0].customVariables.isEmpty());
    EXPECT_TRUE(snippets[2].customVariables.isEmpty());
}

// With no snippet to save to, the launch settings and the description stay in the model. The list
// is still empty after both, and the first text then creates one snippet that has them.
TEST_F(DetailPaneModelTest, SettingsChosenBeforeTheFirstTextArriveWithTheCreatedSnippet)
{
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"))};
    open(library);
    window->showCreateSnippet();

    model->openLaunchPopover();
    model->saveLaunchSettings(LaunchTarget::terminal, AppRun{QStringLiteral("~/site"), 5173, {}});
    EXPECT_FALSE(model->isLaunchPopoverPresented());
    // A description is stored on one line: the line break here becomes a space, giving "Runs the
    // site".
    model->setSnippetDescription(QStringLiteral("Runs\nthe site"));
    EXPECT_TRUE(firstList().snippets.isEmpty());

    model->setSnippetContent(QStringLiteral("npm run dev"));
    ASSERT_EQ(firstList().snippets.size(), 1);
    const Snippet& created = firstList().snippets.first();
    EXPECT_EQ(created.launchTarget, LaunchTarget::terminal);
    ASSERT_TRUE(created.appRun);
    EXPECT_EQ(created.appRun->port, 5173);
    EXPECT_EQ(created.description, QStringLiteral("Runs the site"));
}

// Two description blocks give the first one's text, as they do for an agent
// and in an imported library, whether they come in one paste or one after
// the other as the user writes them (the editor takes each block out as soon
// as it is closed).
TEST_F(DetailPaneModelTest, TheFirstDescriptionBlockWrittenGivesTheDescription)
{
    // Both blocks leave the text and the first gives the description, so what remains is
    // "Body\nMore\nEnd" and "First".
    const QString whole =
        QStringLiteral("Body\n:::description\nFirst\n:::\nMore\n:::description\nSecond\n:::\nEnd");
    ASSERT_EQ(StaticBlock::extractDescription(whole).description, QStringLiteral("First"));
    struct Way {
        const char* name;
        bool newSnippet;
        QStringList pieces;
    };
    // The pieces joined equal `whole`, so the four ways differ just in when the model sees the
    // second block and in whether the snippet existed before.
    const Way ways[] = {
        {"pasted at once", false, {whole}},
        {"pasted at once into a new snippet", true, {whole}},
        {"block after block",
         false,
         {"Body\n:::description\nFirst\n:::", "\nMore\n:::description\nSecond\n:::\nEnd"}},
        {"block after block in a new snippet",
         true,
         {"Body\n:::description\nFirst\n:::", "\nMore\n:::description\nSecond\n:::\nEnd"}},
    };
    for (const Way& way : ways) {
        // The old description shows that a block replaces what the snippet had, while a later
        // block in the same editing does not replace the first.
        const Snippet open_ = snippet(QString(), QStringLiteral("Old"));
        AppData library;
        library.loosePrompts = {list(QStringLiteral("Inbox"), {open_})};
        open(library);
        if (way.newSnippet)
            window->showCreateSnippet();
        else
            window->editSnippet(open_, false);
        // Each piece is added to what the model now holds, as in the editor. After the first piece
        // that is "Body" without its block, so the second piece arrives with no trace in the text
        // of a description already given.
        for (const QString& piece : way.pieces)
            model->setSnippetContent(model->snippetContent() + piece);
        // The last snippet is the right one in both cases: a new snippet is added behind `open_`,
        // and otherwise `open_` is the list's only one.
        const Snippet& stored = firstList().snippets.last();
        EXPECT_EQ(stored.description, QStringLiteral("First")) << way.name;
        EXPECT_EQ(stored.content, QStringLiteral("Body\nMore\nEnd")) << way.name;
    }
}

TEST_F(DetailPaneModelTest, OpeningASnippetNeverWritesIt)
{
    // Each of these would be changed by a save: a description block in the
    // text, a description of several lines, and blank text (deleted).
    const Snippet withBlock = snippet(QStringLiteral(":::description\nAbout\n:::\nBody"));
    const Snippet manyLines = snippet(QStringLiteral("Body"), QStringLiteral("one\ntwo"));
    const Snippet blank = snippet(QStringLiteral("   "));
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {withBlock, manyLines, blank})};
    open(library);

    for (const Snippet& s : {withBlock, manyLines, blank}) {
        // Both modes are tried, and finishEditing() is part of the check, because closing the
        // editor must not save either.
        for (bool readMode : {false, true}) {
            window->editSnippet(s, readMode);
            EXPECT_EQ(model->snippetContent(), s.content);
            EXPECT_EQ(model->snippetDescription(), s.description);
            window->finishEditing();
        }
    }
    // The whole library is compared, so a change to a neighbouring snippet would show as well. The
    // store was given its library in memory, so a file on disk would mean that something had been
    // saved.
    EXPECT_EQ(store->value(), library);
    EXPECT_FALSE(dataFileWritten());
}

// What counts is the step from visible text to blank. A snippet that was blank when opened
// survives edits and closing; one the user empties goes at once, without waiting for the editor to
// close.
TEST_F(DetailPaneModelTest, BlankTextIsDeletedAtOnceOnlyWhenTheUserEmptiesIt)
{
    const Snippet blank = snippet(QStringLiteral(" "));
    const Snippet full = snippet(QStringLiteral("words to keep"));
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {blank, full})};
    open(library);

    window->editSnippet(blank, false);
    model->setSnippetDescription(QStringLiteral("a note"));
    // Goes from one space to two: an edit, but from blank to blank, so the snippet stays and the
    // editor remains open.
    model->setSnippetContent(QStringLiteral("  "));
    EXPECT_TRUE(stored(blank.id)) << "edits of an already blank snippet keep it";
    EXPECT_TRUE(window->isEditingSnippet());

    window->finishEditing();
    EXPECT_TRUE(stored(blank.id)) << "a snippet that was blank already stays";
    window->editSnippet(full, false);
    model->setSnippetContent(QString());
    EXPECT_FALSE(stored(full.id));
    EXPECT_FALSE(window->isEditingSnippet());
    // Gone from the file too, as a quit now would leave it.
    ASSERT_TRUE(dataFileWritten());
    // The raw bytes are searched, so a copy left anywhere in the file, the Bin included, would
    // fail the test.
    QFile file(dir.filePath(QStringLiteral("data.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("words to keep"));
}

// The working copy must take over the agent's text, description and target as soon as they are
// stored. A stale copy would put the old values back with the user's next key.
TEST_F(DetailPaneModelTest, AChangeMadeElsewhereReachesTheWorkingCopyBeforeTheNextKeystroke)
{
    const Snippet open_ = snippet(QStringLiteral("draft"), QStringLiteral("old"));
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {open_})};
    open(library);
    window->editSnippet(open_, false);
    model->setSnippetContent(QStringLiteral("draft!"));
    QSignalSpy elsewhere(model.get(), &DetailPaneModel::workingCopyChangedElsewhere);

    // Own saves are not mistaken for changes made elsewhere.
    EXPECT_EQ(elsewhere.count(), 0);

    store->edit([&](AppData& data) {
        LibraryTree::changeSnippet(data, open_.id, [](Snippet& s) {
            s.content = QStringLiteral("agent text");
            s.description = QStringLiteral("agent note");
            s.launchTarget = LaunchTarget::claude;
        });
    });
    // Three fields changed in one edit, and the editor is told once.
    EXPECT_EQ(elsewhere.count(), 1);
    EXPECT_EQ(model->snippetContent(), QStringLiteral("agent text"));
    EXPECT_EQ(model->snippetDescription(), QStringLiteral("agent note"));
    EXPECT_EQ(model->launchTarget(), LaunchTarget::claude);

    // The editor now holds the agent's text; the user's next keystroke builds on it.
    model->setSnippetContent(QStringLiteral("agent text."));
    EXPECT_EQ(stored(open_.id)->content, QStringLiteral("agent text."));
    // The keystroke changed the text alone, so the agent's description surviving it shows that the
    // save started from the refreshed copy and not from "old".
    EXPECT_EQ(stored(open_.id)->description, QStringLiteral("agent note"));
}

// The open snippet leaving the library closes the editor, as emptying its
// text does, whichever way it goes: alone, with its list or its folder (which
// name no snippet), or with a library put in place whole. What was typed is
// in the Bin's copy, and a key that comes after writes nothing and brings
// nothing back. A new snippet not made yet goes with the list it would be
// made in. Another list's change leaves the editor open.
TEST_F(DetailPaneModelTest, TheEditorClosesWhenItsSnippetLeavesTheLibrary)
{
    const Snippet open_ = snippet(QStringLiteral("draft"));
    const Prompt inbox = list(QStringLiteral("Inbox"), {open_});
    const Folder work = fixtures::folder(QStringLiteral("Work"), {inbox});
    const Prompt other = list(QStringLiteral("Other"));
    AppData library;
    library.loosePrompts = {other};
    library.folders = {work};

    // How the editor was filled before the change: `stored` opens a snippet already in the list,
    // `created` types a new one that gets an id, and `blank` types whitespace, so there is no
    // snippet and no id yet.
    enum class Opened { stored, created, blank };
    using Change = std::function<LibraryChange(AppData&, const QUuid& snippetID)>;
    // This change names the snippet itself. The list and folder changes below ignore the id they
    // are given, so there the model has to find out by itself that its snippet went along.
    const Change alone = [&](AppData& data, const QUuid& id) {
        LibraryTree::moveSnippetToBin(data, id, inbox.id, clock.now());
        return LibraryChange::snippetsMoved({id}, {inbox.id});
    };
    const Change withItsList = [&](AppData& data, const QUuid&) {
        return LibraryTree::movePromptToBin(data, inbox.id);
    };
    const Change withItsFolder = [&](AppData& data, const QUuid&) {
        return LibraryTree::moveFolderToBin(data, work.id);
    };
    // Keeps `other` but puts nothing in the Bin, so this case expects no copy there although the
    // snippet is gone.
    const Change replacedWhole = [&](AppData& data, const QUuid&) {
        data = AppData{};
        data.loosePrompts = {other};
        return LibraryChange::replacedWhole();
    };
    const Change otherRenamed = [&](AppData& data, const QUuid&) {
        return LibraryTree::renamePrompt(data, other.id, QStringLiteral("Later"));
    };
    const Change otherToTheBin = [&](AppData& data, const QUuid&) {
        return LibraryTree::movePromptToBin(data, other.id);
    };
    // `leaves` says whether the editor must close, `inTheBin` whether the Bin must then hold the
    // typed text.
    const struct {
        const char* name;
        Opened opened;
        Change change;
        bool leaves;
        bool inTheBin;
    } cases[] = {
        {"alone", Opened::stored, alone, true, true},
        {"with its list", Opened::stored, withItsList, true, true},
        {"with its folder", Opened::stored, withItsFolder, true, true},
        {"a new snippet with its list", Opened::created, withItsList, true, true},
        {"a new snippet with its folder", Opened::created, withItsFolder, true, true},
        {"a blank new snippet's list", Opened::blank, withItsList, true, false},
        {"the library replaced whole", Opened::stored, replacedWhole, true, false},
        {"another list renamed", Opened::stored, otherRenamed, false, false},
        {"another list to the Bin", Opened::created, otherToTheBin, false, false},
    };
    // Finds the text of a snippet in the Bin, or nothing. Three places are searched because a
    // snippet lies there by itself, inside its list, or inside a list of its folder, depending on
    // what was moved.
    const auto binned = [&](const QUuid& id) -> std::optional<QString> {
        const AppData& data = store->value();
        for (const TrashedSnippet& entry : data.trashedSnippets) {
            if (entry.snippet.id == id)
                return entry.snippet.content.toString();
        }
        std::optional<QString> found;
        const auto inList = [&](const Prompt& each) {
            for (const Snippet& s : each.snippets) {
                if (s.id == id)
                    found = s.content.toString();
            }
        };
        for (const Prompt& each : data.trashedPrompts)
            inList(each);
        LibraryTree::forEachListInFolders(data.trashedFolders, inList);
        return found;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts on a library file of its own.
        model.reset();
        // The model went first and the store goes last, as the later ones are built on the
        // earlier. The file is removed after the store is gone, so a save of the previous case
        // cannot bring it back.
        actions.reset();
        window.reset();
        store.reset();
        QFile::remove(dir.filePath(QStringLiteral("data.json")));
        open(library);
        // start() selected `other`, the one loose list. A new snippet has to be made in `inbox`,
        // the list the cases take away.
        window->navigation().setSelection(SidebarSelection::prompt(inbox.id));
        const QString typed = c.opened == Opened::blank ? QStringLiteral(" \n")
                                                        : QStringLiteral("typed before it went");
        if (c.opened == Opened::stored)
            window->editSnippet(open_, false);
        else
            window->showCreateSnippet();
        model->setSnippetContent(typed);
        // Typed text has an id by now, through opening or through creation; whitespace in a new
        // snippet must not have given one.
        ASSERT_EQ(model->editingSnippetID().has_value(), c.opened != Opened::blank);
        const QUuid id = model->editingSnippetID().value_or(QUuid());

        store->edit([&](AppData& data) { return c.change(data, id); });
        EXPECT_EQ(window->isEditingSnippet(), !c.leaves);
        // For the blank case this text is the first with visible characters, so it would create a
        // snippet if the model still had a list to make it in.
        model->setSnippetContent(typed + QStringLiteral(", and after"));
        if (c.opened == Opened::blank) {
            EXPECT_FALSE(model->editingSnippetID()) << "made in no list";
        } else if (c.leaves) {
            EXPECT_FALSE(stored(id)) << "brought back";
            // The Bin must hold exactly `typed`: the text from before the move is there, and the
            // key pressed afterwards has not reached it.
            EXPECT_EQ(binned(id), c.inTheBin ? std::optional(typed) : std::nullopt);
        } else {
            ASSERT_TRUE(stored(id));
            EXPECT_EQ(stored(id)->content, typed + QStringLiteral(", and after"));
        }
    }
}

// The window's request for view mode is taken up by the opening it was made for. It already reads
// false while `a` is open, and neither closing nor opening `b` falls back into read mode.
TEST_F(DetailPaneModelTest, ViewModeRequestIsUsedOnce)
{
    const Snippet a = snippet(QStringLiteral("a"));
    const Snippet b = snippet(QStringLiteral("b"));
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {a, b})};
    open(library);

    window->editSnippet(a, true);
    EXPECT_EQ(model->editorMode(), DetailPaneModel::EditorMode::read);
    EXPECT_FALSE(window->openEditorInViewMode());
    window->finishEditing();
    EXPECT_EQ(model->editorMode(), DetailPaneModel::EditorMode::edit);
    window->editSnippet(b, false);
    EXPECT_EQ(model->editorMode(), DetailPaneModel::EditorMode::edit);
}

// Read mode has to undo what edit mode allows: popovers close, the editor loses the focus, and a
// background click no longer gives it back.
TEST_F(DetailPaneModelTest, ReadModeClosesPopoversAndTakesTheFocus)
{
    const Snippet a = snippet(QStringLiteral("a"));
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {a})};
    open(library);
    window->editSnippet(a, false);
    // Set before the popover opens, because opening it is what copies the clipboard into the code
    // field.
    clipboard.setText(QStringLiteral("print(1)"));

    model->openCodeBlockPopover();
    EXPECT_EQ(model->codeBlockInput(), QStringLiteral("print(1)"));
    model->openLaunchPopover();
    model->openFormatPopover();
    // In edit mode a click on the background puts the focus in the editor, which gives
    // enterReadMode() a focus to take away.
    model->backgroundClicked();
    EXPECT_TRUE(model->isSnippetEditorFocused());

    model->enterReadMode();
    EXPECT_FALSE(model->isCodeBlockPopoverPresented());
    EXPECT_FALSE(model->isLaunchPopoverPresented());
    EXPECT_FALSE(model->isFormatPopoverPresented());
    EXPECT_FALSE(model->isSnippetEditorFocused());
    model->backgroundClicked();
    EXPECT_FALSE(model->isSnippetEditorFocused()) << "a click in read mode does nothing";
}

// The model does not change the text itself. It emits the finished block for the editor to insert,
// closes the popover and moves the focus, and a second signal would insert the code twice.
TEST_F(DetailPaneModelTest, CodeBlockInsertAsksTheEditorOnceAndFocusesIt)
{
    const Snippet a = snippet(QStringLiteral("a"));
    AppData library;
    library.loosePrompts = {list(QStringLiteral("Inbox"), {a})};
    open(library);
    window->editSnippet(a, false);
    QSignalSpy inserted(model.get(), &DetailPaneModel::codeBlockInsertRequested);
    model->openCodeBlockPopover();
    // The spaces and the capital are cleaned up for the fence, which reads "rust", while the field
    // keeps what the user typed.
    model->setCodeBlockLanguage(QStringLiteral(" Rust "));
    model->setCodeBlockInput(QStringLiteral("fn main() {}"));
    model->insertCodeBlock();
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.first().first().toString(), QStringLiteral("```rust\nfn main() {}\n```"));
    EXPECT_FALSE(model->isCodeBlockPopoverPresented());
    EXPECT_TRUE(model->isSnippetEditorFocused());
    EXPECT_EQ(model->codeBlockLanguage(), QStringLiteral(" Rust ")) << "kept for next time";
}

TEST(DetailPaneCodeBlock, LanguageIsTrimmedLowerCasedOrPlaintext)
{
    struct Case {
        QString language;
        QString expected;
    };
    // Trimming comes before the check for an empty language, so " \n " falls back to plaintext
    // just as no language does, and "  Python\n" becomes "python".
    const Case cases[] = {
        {QString(), QStringLiteral("```plaintext\nx\n```")},
        {QStringLiteral(" \n "), QStringLiteral("```plaintext\nx\n```")},
        {QStringLiteral("  Python\n"), QStringLiteral("```python\nx\n```")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetailPaneModel::codeBlockText(c.language, QStringLiteral("x")), c.expected);
}

} // namespace
