// The Bin popover's list: a view over the Bin's rows that draws only those
// on screen. Each row has a lead part (a folder's chevron), an icon and its
// texts cut at their tail; a selected top-level row lies on the selection
// colour, rounded only where a run of selected rows begins and ends. A click
// on a row goes to the BinController (Ctrl toggles, Shift extends, a plain
// click selects, and opens or closes a folder); a right click on a top-level
// row asks for its menu.
#pragma once

#include "sidebar/TrashSelection.h"

#include <QListView>

#include <functional>

class BinController;
class BinRowsModel;
class QMenu;
class SidebarIcons;

class BinListView : public QListView {
    Q_OBJECT
public:
    // Space around the rows: on the left and right, and above and below them all.
    static constexpr int leftInset = 12;
    static constexpr int rightInset = 14;
    static constexpr int verticalInset = 6;

    using MenuMaker = std::function<QMenu*(const TrashSelection& entry, QWidget* parent)>;

    BinListView(BinController& bin, BinRowsModel& rows, SidebarIcons& icons, MenuMaker makeMenu,
                QWidget* parent = nullptr);

    // The height of all the rows and the space around them.
    int contentHeight() const;
    // Where a row lies in the viewport; empty for an entry without a row.
    QRect rowRect(const TrashSelection& entry) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The row under a point of the viewport, between the side insets.
    std::optional<int> rowAt(const QPoint& point) const;

    BinController& bin_;
    BinRowsModel& rows_;
    MenuMaker makeMenu_;
};
