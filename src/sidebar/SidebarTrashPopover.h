// The Bin popover: a header with "Empty Bin", the Bin's folders, lists and
// snippets (trashed folders open to show what they hold), and, while
// something is selected, a footer that restores or deletes the selection.
// Clicks select (Shift extends, Ctrl toggles) and every command goes to the
// BinController; the content is rebuilt from it after each change.
#pragma once

#include "sidebar/SidebarLabels.h"
#include "sidebar/TrashSelection.h"

#include <QFrame>
#include <QPointer>

class BinController;
class QLabel;
class SidebarIcons;
class QMenu;
class QToolButton;
class QScrollArea;
class QVBoxLayout;
struct Folder;
struct Prompt;
struct TrashedSnippet;

class SidebarTrashPopover : public QFrame {
    Q_OBJECT
public:
    SidebarTrashPopover(BinController& bin, SidebarIcons& icons, SidebarLabels::PlainLine plainLine,
                        QWidget* parent = nullptr);

    // Shows the popover next to the Bin button, above it when there is no
    // room below.
    void showAt(QWidget* anchor);
    void rebuild();

    // For tests: the row of an entry, the header and footer buttons, and the
    // context menu a row would show.
    QWidget* rowFor(const TrashSelection& entry) const;
    QToolButton* emptyButton() const { return emptyButton_; }
    QToolButton* restoreButton() const { return restoreButton_; }
    QToolButton* deleteButton() const { return deleteButton_; }
    QStringList rowTexts() const;
    QMenu* contextMenu(const TrashSelection& entry, QWidget* parent);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void scheduleRebuild();
    // Sized to its content and placed next to the anchor.
    void place();
    void addFolder(const Folder& folder, int depth, bool isChild);
    void addPrompt(const Prompt& prompt, int depth, bool isChild);
    void addSnippet(const TrashedSnippet& entry);
    void addRow(QWidget* row, const TrashSelection& entry, bool isChild);

    BinController& bin_;
    SidebarIcons& icons_;
    SidebarLabels::PlainLine plainLine_;
    QToolButton* emptyButton_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    QFrame* footerDivider_ = nullptr;
    QWidget* footer_ = nullptr;
    QToolButton* restoreButton_ = nullptr;
    QToolButton* deleteButton_ = nullptr;
    QHash<TrashSelection, QWidget*> rows_;
    bool rebuildScheduled_ = false;
    QPointer<QWidget> anchor_;
};
