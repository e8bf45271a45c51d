// The sidebar column: the tree, a divider and the bottom bar, with the Bin
// popover opened from the bar. The main window creates it over the tree's
// SidebarController, the BinController, the icons its rows share and the
// rule that makes the Bin's snippet titles plain text.
#pragma once

#include "sidebar/SidebarLabels.h"

#include <QWidget>

class BinController;
class SidebarBottomBar;
class SidebarController;
class SidebarIcons;
class SidebarTrashPopover;
class SidebarTreeView;

class SidebarView : public QWidget {
    Q_OBJECT
public:
    SidebarView(SidebarController& controller, BinController& bin, SidebarIcons& icons,
                SidebarLabels::PlainLine plainLine, QWidget* parent = nullptr);

    SidebarController& controller() const { return controller_; }
    BinController& bin() const { return bin_; }
    SidebarTreeView* tree() const { return tree_; }
    SidebarBottomBar* bottomBar() const { return bar_; }
    SidebarTrashPopover* trashPopover() const { return popover_; }

    QSize sizeHint() const override { return {220, 400}; }

protected:
    void showEvent(QShowEvent* event) override;
    // The whole column below the rows takes tree drops too, as the background.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void syncTrashPopover();

    SidebarController& controller_;
    BinController& bin_;
    SidebarTreeView* tree_ = nullptr;
    SidebarBottomBar* bar_ = nullptr;
    SidebarTrashPopover* popover_ = nullptr;
    bool appeared_ = false;
};
