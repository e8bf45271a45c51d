// The main window's detail column: the toolbar over either the selected
// list's cards or the open snippet (the editor in edit mode, the read-only
// document view in read mode). It connects the pane's state, the card list,
// the editor and the card actions, and, while the sidebar renames a row,
// turns a click anywhere in the column into the end of that rename.
#pragma once

#include "app/DetailPaneModel.h"
#include "app/DetailToolbar.h"
#include "app/SnippetListModel.h"
#include "platform/Appearance.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AppPortMonitor;
class CardActions;
class Clipboard;
class SharedHighlighter;
class CodeBlockPopover;
class FillSheetPresenter;
class FormatPopover;
class LaunchPopover;
class MainWindowState;
class Preferences;
class QLabel;
class QStackedWidget;
class SnippetEditor;
class SnippetHighlightedDocumentView;
class SnippetListScreen;
class SyntaxPaletteStore;
class Timers;

namespace SnippetDescriptionViews {
class EditorRow;
}

class DetailView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        MainWindowState& window;
        CardActions& cardActions;
        SyntaxPaletteStore& palettes;
        AppPortMonitor& portMonitor;
        Preferences& preferences;
        Clipboard& clipboard;
        SharedHighlighter& highlighter;
        const Appearance& appearance;
        Timers& timers;
    };

    explicit DetailView(Services services, QWidget* parent = nullptr);
    ~DetailView() override;

    DetailPaneModel& model() { return model_; }
    DetailToolbar* toolbar() const { return toolbar_; }
    SnippetListScreen* listScreen() const { return list_; }
    // The editor, holding the open snippet.
    SnippetEditor* editor();
    SnippetHighlightedDocumentView* documentView() const { return document_; }
    // The page the column shows now.
    QWidget* currentPage() const;
    QWidget* blankReadPage() const { return blankRead_; }

    // Length in milliseconds of the ease between editing and reading; 0
    // switches it off.
    void setModeFadeDuration(int ms) { modeFadeMs_ = ms; }
    // The picture of the page being left while it fades out, or null.
    QWidget* modeFade() const { return modeFade_; }

    // While the sidebar renames, a click in the column ends the rename.
    void setSidebarRenaming(bool renaming, std::function<void()> commit = {});

    // The popovers hanging from the toolbar, while shown.
    CodeBlockPopover* codeBlockPopover() const;
    LaunchPopover* launchPopover() const;
    FormatPopover* formatPopover() const;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the selected list, its title and whether it takes new snippets.
    void refreshList();
    void refreshPane();
    void loadEditor();
    // Puts the open snippet into the editor if it is not there yet.
    void fillEditor();
    void toolbarTriggered(DetailToolbar::Action action);
    // Shows or closes each popover as the pane's flags say.
    void syncPopovers();
    void placePopover(QWidget* popover, DetailToolbar::Action anchor);
    // Lays a picture of `leaving` over the stack and fades it out.
    void fadeOut(QWidget* leaving);

    Services services_;
    DetailPaneModel model_;
    SnippetListModel rows_;
    DetailToolbar* toolbar_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    SnippetListScreen* list_ = nullptr;
    QWidget* editorPage_ = nullptr;
    SnippetEditor* editor_ = nullptr;
    // The open snippet goes into the editor once its page is shown at its
    // size: a text view lays its text out at the width it has when the text
    // goes in, and a hidden page keeps whatever size it had last, or none.
    bool editorFilled_ = true;
    SnippetHighlightedDocumentView* document_ = nullptr;
    QWidget* blankRead_ = nullptr;
    SnippetDescriptionViews::EditorRow* blankReadDescription_ = nullptr;
    QWidget* renameShield_ = nullptr;
    std::function<void()> commitRename_;
    FillSheetPresenter* fillSheet_ = nullptr;
    QPointer<CodeBlockPopover> codeBlockPopover_;
    QPointer<LaunchPopover> launchPopover_;
    QPointer<FormatPopover> formatPopover_;
    ColorScheme shownScheme_;
    int modeFadeMs_ = 150;
    QPointer<QWidget> modeFade_;
};
