// The detail pane's state without widgets: the working copy of the open
// snippet and how each user edit of it becomes a library edit, edit and read
// modes, the three popover flags, the code-block popover's fields and the
// requests for the editor. The copy, fill and launch state of the cards (fill
// form, copied badge, press suppression, revert animation) lives in the
// CardActions the pane is given.
//
// Loading a snippet never writes it: only the user's own edits are saved. A
// change to the open snippet made elsewhere (an agent, another window) is
// taken into the working copy and announced, so that the editor shows it
// before the next keystroke is saved over it. So is the stored form of the
// user's own text when storing took a description block out of it.
#pragma once

#include "editor/FormatAction.h"
#include "library/LibraryChange.h"
#include "library/Snippet.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

class CardActions;
class Clipboard;
class MainWindowState;

class DetailPaneModel : public QObject {
    Q_OBJECT
public:
    enum class EditorMode { edit, read };

    DetailPaneModel(MainWindowState& window, CardActions& actions, Clipboard& clipboard,
                    QObject* parent = nullptr);

    MainWindowState& window() const { return window_; }
    CardActions& cardActions() const { return actions_; }

    const QString& snippetContent() const { return snippetContent_; }
    const QString& snippetDescription() const { return snippetDescription_; }
    const std::optional<QUuid>& editingSnippetID() const { return editingSnippetID_; }
    const std::optional<LaunchTarget>& launchTarget() const { return launchTarget_; }
    const std::optional<AppRun>& appRun() const { return appRun_; }
    EditorMode editorMode() const { return editorMode_; }
    bool isEditMode() const { return editorMode_ == EditorMode::edit; }
    bool isCodeBlockPopoverPresented() const { return codeBlockPopover_; }
    bool isLaunchPopoverPresented() const { return launchPopover_; }
    bool isFormatPopoverPresented() const { return formatPopover_; }
    const QString& codeBlockLanguage() const { return codeBlockLanguage_; }
    const QString& codeBlockInput() const { return codeBlockInput_; }
    bool isSnippetEditorFocused() const { return editorFocused_; }
    // The custom variables of the open snippet as stored; none for a new one.
    QList<CustomVariable> customVariables() const;
    // The read view's blank state: no text worth showing.
    bool hasVisibleContent() const;

    // The user's edits of the open snippet; each one is saved at once.
    void setSnippetContent(const QString& content);
    void setSnippetDescription(const QString& description);
    void setSnippetEditorFocused(bool focused);
    // A token the user closed in the text: its variable is stored on the open
    // snippet; nothing before the new snippet has been created.
    void registerCustomVariable(const QString& tokenBody);

    // Toolbar actions.
    void showCreateSnippet();
    void insertVariable();
    void openCodeBlockPopover();
    void openLaunchPopover();
    void openFormatPopover();
    void undo();
    void redo();
    void enterReadMode() { setEditorMode(EditorMode::read); }
    void enterEditMode() { setEditorMode(EditorMode::edit); }
    void done();

    // Popover results.
    void setCodeBlockLanguage(const QString& language) { codeBlockLanguage_ = language; }
    void setCodeBlockInput(const QString& input) { codeBlockInput_ = input; }
    void closeCodeBlockPopover();
    void insertCodeBlock();
    void closeLaunchPopover();
    void saveLaunchSettings(const std::optional<LaunchTarget>& target,
                            const std::optional<AppRun>& appRun);
    void closeFormatPopover();
    void applyFormatAction(const FormatAction& action);

    // A click on the empty area under the open snippet.
    void backgroundClicked();

    // "```" + the language (trimmed, lower-cased, "plaintext" when blank),
    // a newline, the code, a newline and "```".
    static QString codeBlockText(const QString& language, const QString& code);

signals:
    // Anything the pane shows changed.
    void changed();
    // A snippet was opened (or a new one started): the editor takes the
    // working copy as its text.
    void workingCopyLoaded();
    // The open snippet was changed outside the pane; the editor takes the
    // new text at once, even while it has focus.
    void workingCopyChangedElsewhere();
    // Storing the user's last edit took a description block out of the
    // text: the working copy now holds the stored text and description,
    // which the editor shows as part of that edit.
    void descriptionBlockTakenOut();
    void insertVariableRequested();
    void codeBlockInsertRequested(const QString& block);
    void formatActionRequested(const FormatAction& action);
    void focusEditorRequested();

private:
    void handleEditingChanged();
    void openEditor();
    void setEditorMode(EditorMode mode);
    void saveEdits(bool contentEdit);
    void libraryChanged(const LibraryChange& change);
    // Whether the stored text and description are what the working copy
    // is stored as.
    bool storesWorkingCopyText(const Snippet& stored) const;
    std::optional<Snippet> storedSnippet() const;
    void rememberStored();

    MainWindowState& window_;
    CardActions& actions_;
    Clipboard& clipboard_;

    bool isEditing_ = false;
    std::optional<QUuid> openedID_;

    QString snippetContent_;
    QString snippetDescription_;
    std::optional<QUuid> editingSnippetID_;
    std::optional<LaunchTarget> launchTarget_;
    std::optional<AppRun> appRun_;
    EditorMode editorMode_ = EditorMode::edit;
    bool codeBlockPopover_ = false;
    bool launchPopover_ = false;
    bool formatPopover_ = false;
    QString codeBlockLanguage_ = QStringLiteral("python");
    QString codeBlockInput_;
    bool editorFocused_ = false;

    // The open snippet as the library held it after the pane's last load or
    // save; a stored value that differs, and is not what the working copy
    // stores as, was written by someone else.
    std::optional<Snippet> knownStored_;
    // A commit of the pane's own is under way.
    bool committing_ = false;
    // A description block written into the open snippet has given its
    // description; as in one text holding two, a later block is only taken out.
    bool descriptionFromBlock_ = false;
};
