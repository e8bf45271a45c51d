// The strip under the tree: the add menu (New List, New Folder), the sort
// menu (sort key, direction, folder position, the current one checked), and
// at the right edge the Bin button, dimmed and disabled while the Bin is
// empty, which opens and closes the Bin popover.
#pragma once

#include <QWidget>

class BinController;
class QAction;
class SidebarController;
class SidebarIcons;
class QToolButton;
class QGraphicsOpacityEffect;

class SidebarBottomBar : public QWidget {
    Q_OBJECT
public:
    SidebarBottomBar(SidebarController& controller, BinController& bin, SidebarIcons& icons,
                     QWidget* parent = nullptr);

    QToolButton* addButton() const { return addButton_; }
    QToolButton* sortButton() const { return sortButton_; }
    QToolButton* binButton() const { return binButton_; }
    // The Bin button's opacity: 1, or 0.35 while the Bin is empty.
    qreal binOpacity() const;

    void refresh();

protected:
    void changeEvent(QEvent* event) override;

private:
    // Drawn icons take the palette's text colour, so a palette change draws
    // them again.
    void showIcons();

    SidebarController& controller_;
    BinController& bin_;
    SidebarIcons& icons_;
    QToolButton* addButton_ = nullptr;
    QToolButton* sortButton_ = nullptr;
    QToolButton* binButton_ = nullptr;
    QAction* newList_ = nullptr;
    QAction* newFolder_ = nullptr;
    QGraphicsOpacityEffect* binOpacity_ = nullptr;
};
