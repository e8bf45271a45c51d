// The Bin popover: a header with "Empty Bin", the Bin's folders, lists and
// snippets (trashed folders open to show what they hold), and, while
// something is selected, a footer that restores or deletes the selection.
// Clicks select (Shift extends, Ctrl toggles) and every command goes to the
// BinController; the list, a view over the Bin's rows, redraws what changed.
#pragma once

#include "sidebar/SidebarLabels.h"
#include "sidebar/TrashSelection.h"

#include <QFrame>
#include <QPointer>

class BinController;
class BinListView;
class BinRowsModel;
class SidebarIcons;
class QMenu;
class QToolButton;

class SidebarTrashPopover : public QFrame {
    Q_OBJECT
public:
    SidebarTrashPopover(BinController& bin, SidebarIcons& icons, SidebarLabels::PlainLine plainLine,
                        QWidget* parent = nullptr);

    // Shows the popover next to the Bin button: above it whenever there is
    // room, else below it when there is room there.
    void showAt(QWidget* anchor);

    // For tests: where an entry's row lies in the list's viewport, the header
    // and footer buttons, the texts of the rows and the context menu a row
    // would show.
    QRect rowRect(const TrashSelection& entry) const;
    QWidget* listViewport() const;
    QToolButton* emptyButton() const { return emptyButton_; }
    QToolButton* restoreButton() const { return restoreButton_; }
    QToolButton* deleteButton() const { return deleteButton_; }
    QStringList rowTexts() const;
    QMenu* contextMenu(const TrashSelection& entry, QWidget* parent);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    // Sized to its content and placed next to the anchor.
    void place();
    void updateHeaderAndFooter();

    BinController& bin_;
    SidebarIcons& icons_;
    QToolButton* emptyButton_ = nullptr;
    BinRowsModel* rows_ = nullptr;
    BinListView* list_ = nullptr;
    QFrame* footerDivider_ = nullptr;
    QWidget* footer_ = nullptr;
    QToolButton* restoreButton_ = nullptr;
    QToolButton* deleteButton_ = nullptr;
    QPointer<QWidget> anchor_;
};
