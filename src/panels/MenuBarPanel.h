// The tray item's panel: a popup 400 wide that lists MenuBarContent's recent
// snippets ("No recent snippets" when there are none), a divider, and the
// rows "Search…" and "Settings…". It opens beside the tray icon and closes
// on a choice or a click elsewhere.
#pragma once

#include <QList>
#include <QWidget>

class MenuBarContent;
class MenuRowButton;
class QVBoxLayout;
class ToneLabel;

class MenuBarPanel : public QWidget {
    Q_OBJECT
public:
    explicit MenuBarPanel(MenuBarContent& content, QWidget* parent = nullptr);

    // Shows the panel next to `anchor` (the tray icon's rectangle on the
    // screen; empty when the tray does not say where it is, and then the
    // pointer stands in for it).
    void popup(const QRect& anchor);

    // Where a panel of `size` goes beside `anchor` on a screen whose available
    // area is `available`: below the anchor when it fits, else above; its
    // right edge on the anchor's, never outside the area.
    static QPoint placement(const QRect& anchor, const QSize& size, const QRect& available);

    // The rows in order: the recent ones, then "Search…" and "Settings…".
    QList<MenuRowButton*> rows() const;
    // The text shown when no recent snippet exists, or empty.
    QString emptyText() const;

private:
    void rebuild();

    MenuBarContent& content_;
    QVBoxLayout* recents_ = nullptr;
    QList<MenuRowButton*> recentRows_;
    ToneLabel* empty_ = nullptr;
    MenuRowButton* search_ = nullptr;
    MenuRowButton* settings_ = nullptr;
};
