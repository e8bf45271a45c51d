#include "app/DetailPaneModel.h"

#include "app/LibraryEdits.h"
#include "app/MainWindowState.h"
#include "delivery/CardActions.h"
#include "library/LibraryStore.h"
#include "platform/Clipboard.h"
#include "template/StaticBlock.h"
#include "text/TextUtil.h"

#include <QScopedValueRollback>

#include <utility>

namespace {

// Whether the text, once its description block is taken out, keeps anything
// to save; the same test the library's create makes.
bool hasContent(const QString& content, const QString& description)
{
    const LibraryEdits::ContentAndDescription parts =
        LibraryEdits::takeOutDescription(content, LibraryEdits::normalizedDescription(description));
    return !text::isBlank(parts.content);
}

} // namespace

DetailPaneModel::DetailPaneModel(MainWindowState& window, CardActions& actions,
                                 Clipboard& clipboard, QObject* parent)
    : QObject(parent), window_(window), actions_(actions), clipboard_(clipboard)
{
    actions_.findSnippet = [this](const QUuid& id) -> std::optional<Snippet> {
        if (const std::optional<FoundSnippet> found = window_.library().value().findSnippet(id))
            return found->snippet;
        return std::nullopt;
    };
    actions_.onMarkReviewed = [this](const QUuid& id) { window_.markReviewed(id); };
    actions_.takenAppPorts = [this](const std::optional<QUuid>& id) {
        return window_.takenAppPorts(id);
    };
    isEditing_ = window_.isEditingSnippet();
    connect(&window_, &MainWindowState::editingChanged, this,
            &DetailPaneModel::handleEditingChanged);
    connect(&window_.library(), &LibraryStore::changed, this, &DetailPaneModel::libraryChanged);
    connect(&window_.library(), &LibraryStore::changed, &actions_, &CardActions::libraryChanged);
    if (isEditing_)
        openEditor();
}

QList<CustomVariable> DetailPaneModel::customVariables() const
{
    if (const std::optional<Snippet> stored = storedSnippet())
        return stored->customVariables;
    if (window_.editingSnippet())
        return window_.editingSnippet()->customVariables;
    return {};
}

bool DetailPaneModel::hasVisibleContent() const
{
    return !text::isBlank(snippetContent_);
}

void DetailPaneModel::handleEditingChanged()
{
    const bool editing = window_.isEditingSnippet();
    const std::optional<QUuid> opened =
        window_.editingSnippet() ? std::optional(window_.editingSnippet()->id) : std::nullopt;
    // Launch settings and review marks of the open snippet also come through
    // here; only a change of what is open reloads the working copy.
    if (editing == isEditing_ && (!editing || opened == openedID_ || !opened))
        return;
    isEditing_ = editing;
    if (!editing) {
        openedID_.reset();
        setEditorMode(EditorMode::edit);
        emit changed();
        return;
    }
    openEditor();
}

void DetailPaneModel::openEditor()
{
    descriptionFromBlock_ = false;
    const bool viewMode = window_.openEditorInViewMode();
    const std::optional<Snippet>& snippet = window_.editingSnippet();
    openedID_ = snippet ? std::optional(snippet->id) : std::nullopt;
    if (!snippet) {
        snippetContent_.clear();
        snippetDescription_.clear();
        launchTarget_.reset();
        appRun_.reset();
        editingSnippetID_.reset();
        // A new snippet is written at once: its text takes the keyboard.
        editorFocused_ = true;
        knownStored_.reset();
        setEditorMode(EditorMode::edit);
    } else {
        snippetContent_ = snippet->content.toString();
        snippetDescription_ = snippet->description;
        launchTarget_ = snippet->launchTarget;
        appRun_ = snippet->appRun;
        editingSnippetID_ = snippet->id;
        rememberStored();
        setEditorMode(viewMode ? EditorMode::read : EditorMode::edit);
    }
    emit workingCopyLoaded();
    emit changed();
    if (!snippet)
        emit focusEditorRequested();
    // Taken back last: the window's listeners hear of it at once, and they
    // would otherwise show the snippet being opened with the mode and text
    // of the one before it.
    window_.setOpenEditorInViewMode(false);
}

void DetailPaneModel::setSnippetContent(const QString& content)
{
    if (content == snippetContent_)
        return;
    const bool hadContent = hasContent(snippetContent_, snippetDescription_);
    snippetContent_ = content;
    saveEdits(hadContent);
    emit changed();
}

void DetailPaneModel::setSnippetDescription(const QString& description)
{
    if (description == snippetDescription_)
        return;
    snippetDescription_ = description;
    saveEdits(false);
    emit changed();
}

void DetailPaneModel::saveEdits(bool userEmptiedText)
{
    if (!window_.isEditingSnippet())
        return;
    const bool worthKeeping = hasContent(snippetContent_, snippetDescription_);
    // The store tells of each commit inside the call that makes it; the
    // pane's own commits are known by what the calls return instead.
    const QScopedValueRollback committing(committing_, true);
    // The first block written wins, as the first of two blocks in one text
    // does wherever a snippet is stored from: the editor takes each block
    // out once it is closed, so a later one comes in a text of its own.
    QString content = snippetContent_;
    bool holdsBlock = false;
    if (content.contains(QLatin1String("description"))) {
        StaticBlock::DescriptionExtraction block = StaticBlock::extractDescription(content);
        holdsBlock = block.found;
        if (holdsBlock && descriptionFromBlock_)
            content = std::move(block.body);
    }
    std::optional<Snippet> stored;
    if (!editingSnippetID_) {
        if (worthKeeping) {
            if (const std::optional<Snippet> created = window_.createSnippet(content)) {
                stored = created;
                // Taken as the open snippet once it holds the whole working
                // copy: the commits on the way there are the pane's own.
                if (launchTarget_)
                    window_.setLaunchTarget(created->id, launchTarget_);
                if (appRun_)
                    window_.setAppRun(created->id, appRun_);
                if (!LibraryEdits::normalizedDescription(snippetDescription_).isEmpty()) {
                    if (std::optional<Snippet> saved =
                            window_.autoSaveSnippet(created->id, content, snippetDescription_))
                        stored = std::move(saved);
                }
                editingSnippetID_ = created->id;
                openedID_ = created->id;
                descriptionFromBlock_ = descriptionFromBlock_ || holdsBlock;
            }
        }
        rememberStored();
    } else if (worthKeeping || userEmptiedText) {
        // A snippet whose text was already blank is only deleted when the
        // user empties it, never by an edit of its description or of blanks.
        stored = window_.autoSaveSnippet(*editingSnippetID_, content, snippetDescription_);
        if (stored) {
            knownStored_ = stored;
            descriptionFromBlock_ = descriptionFromBlock_ || holdsBlock;
        } else {
            rememberStored();
        }
    } else {
        rememberStored();
    }
    // Stored without the description block the text held.
    if (stored && stored->content != snippetContent_) {
        snippetContent_ = stored->content.toString();
        snippetDescription_ = stored->description;
        emit descriptionBlockTakenOut();
    }
}

std::optional<Snippet> DetailPaneModel::storedSnippet() const
{
    if (!editingSnippetID_)
        return std::nullopt;
    if (auto found = window_.library().value().findSnippet(*editingSnippetID_))
        return found->snippet;
    return std::nullopt;
}

void DetailPaneModel::rememberStored()
{
    knownStored_ = storedSnippet();
}

bool DetailPaneModel::storesWorkingCopyText(const Snippet& stored) const
{
    const LibraryEdits::ContentAndDescription parts = LibraryEdits::takeOutDescription(
        snippetContent_, LibraryEdits::normalizedDescription(snippetDescription_));
    return stored.content == parts.content && stored.description == parts.description;
}

void DetailPaneModel::libraryChanged(const LibraryChange& change)
{
    if (committing_ || !isEditing_)
        return;
    // The open snippet gone from the library, to the Bin or with a library
    // put in its place, closes the editor, as emptying its text does: every
    // key typed so far was saved into it, and one more would be saved
    // nowhere. A new snippet not made yet would be made in a list gone too.
    if (!editingSnippetID_) {
        if (change.changesOutline() && !window_.canCreateSnippet())
            window_.finishEditing();
        return;
    }
    if (!change.reachesSnippet(*editingSnippetID_))
        return;
    const std::optional<Snippet> stored = storedSnippet();
    if (!stored) {
        window_.finishEditing();
        return;
    }
    if (stored == knownStored_)
        return;
    const std::optional<Snippet> known = std::exchange(knownStored_, stored);
    const bool ownText = storesWorkingCopyText(*stored);
    // The pane's own edit coming back shows nothing new.
    if (ownText && stored->launchTarget == launchTarget_ && stored->appRun == appRun_)
        return;
    const bool textChanged = !ownText && (!known || stored->content != known->content ||
                                          stored->description != known->description);
    launchTarget_ = stored->launchTarget;
    appRun_ = stored->appRun;
    if (textChanged) {
        snippetContent_ = stored->content.toString();
        snippetDescription_ = stored->description;
        emit workingCopyChangedElsewhere();
    }
    emit changed();
}

void DetailPaneModel::setSnippetEditorFocused(bool focused)
{
    if (focused == editorFocused_)
        return;
    editorFocused_ = focused;
    emit changed();
}

void DetailPaneModel::registerCustomVariable(const QString& tokenBody)
{
    if (editingSnippetID_)
        window_.registerCustomVariable(*editingSnippetID_, tokenBody);
}

void DetailPaneModel::showCreateSnippet()
{
    window_.showCreateSnippet();
}

void DetailPaneModel::insertVariable()
{
    emit insertVariableRequested();
}

void DetailPaneModel::openCodeBlockPopover()
{
    codeBlockInput_ = clipboard_.contents().plainText.value_or(QString());
    codeBlockPopover_ = true;
    emit changed();
}

void DetailPaneModel::openLaunchPopover()
{
    launchPopover_ = true;
    emit changed();
}

void DetailPaneModel::openFormatPopover()
{
    formatPopover_ = true;
    emit changed();
}

void DetailPaneModel::undo()
{
    emit formatActionRequested(FormatAction::of(FormatAction::Kind::undo));
}

void DetailPaneModel::redo()
{
    emit formatActionRequested(FormatAction::of(FormatAction::Kind::redo));
}

void DetailPaneModel::done()
{
    window_.finishEditing();
}

void DetailPaneModel::setEditorMode(EditorMode mode)
{
    if (mode == editorMode_)
        return;
    editorMode_ = mode;
    if (mode == EditorMode::read) {
        codeBlockPopover_ = false;
        launchPopover_ = false;
        formatPopover_ = false;
        editorFocused_ = false;
    }
    emit changed();
}

void DetailPaneModel::closeCodeBlockPopover()
{
    codeBlockPopover_ = false;
    emit changed();
}

QString DetailPaneModel::codeBlockText(const QString& language, const QString& code)
{
    QString lang = text::trimmed(language).toLower();
    if (lang.isEmpty())
        lang = QStringLiteral("plaintext");
    return QStringLiteral("```") + lang + QLatin1Char('\n') + code + QStringLiteral("\n```");
}

void DetailPaneModel::insertCodeBlock()
{
    emit codeBlockInsertRequested(codeBlockText(codeBlockLanguage_, codeBlockInput_));
    editorFocused_ = true;
    codeBlockPopover_ = false;
    emit focusEditorRequested();
    emit changed();
}

void DetailPaneModel::closeLaunchPopover()
{
    launchPopover_ = false;
    emit changed();
}

void DetailPaneModel::saveLaunchSettings(const std::optional<LaunchTarget>& target,
                                         const std::optional<AppRun>& appRun)
{
    if (editingSnippetID_) {
        window_.setLaunchTarget(*editingSnippetID_, target);
        window_.setAppRun(*editingSnippetID_, appRun);
        rememberStored();
    }
    launchTarget_ = target;
    appRun_ = appRun;
    launchPopover_ = false;
    emit changed();
}

void DetailPaneModel::closeFormatPopover()
{
    formatPopover_ = false;
    emit changed();
}

void DetailPaneModel::applyFormatAction(const FormatAction& action)
{
    emit formatActionRequested(action);
    formatPopover_ = false;
    emit changed();
}

void DetailPaneModel::backgroundClicked()
{
    if (editorMode_ != EditorMode::edit)
        return;
    editorFocused_ = true;
    emit focusEditorRequested();
    emit changed();
}
