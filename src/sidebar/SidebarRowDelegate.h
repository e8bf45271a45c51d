// Draws the tree's rows and makes their rename field. A row draws its own
// selection background: inset 4 pixels left and right, rounded (radius 6)
// only where the run of adjacent selected rows begins and ends, so that a run
// reads as one block; the row under a drag gets the accent outline instead.
#pragma once

#include "sidebar/SidebarDisplay.h"

#include <QStyledItemDelegate>

class SidebarController;
class SidebarIcons;

class SidebarRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    SidebarRowDelegate(SidebarController& controller, SidebarIcons& icons,
                       QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    // The rename field handles its own keys and focus; the item view's
    // commit-on-Tab and close-on-focus-loss would end renames the controller
    // has not ended.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SidebarDisplay::SelectionRun selectionRun(const SidebarSelection& row, const QModelIndex& index,
                                              const QWidget* widget) const;

    SidebarController& controller_;
    SidebarIcons& icons_;
};
