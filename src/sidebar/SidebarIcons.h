// Icons of the sidebar and the Bin, asked for by the symbol names the rest of
// the sidebar uses ("folder", "list.bullet", "trash", ...). The desktop icon
// theme is used where it has one; otherwise a small drawn icon, so that the
// sidebar looks the same where no theme is installed. The tree asks for an
// icon per row and paint, so an object of this class keeps each icon it
// made; the composition root makes one for the sidebar, and it goes with it.
#pragma once

#include <QHash>
#include <QIcon>
#include <QString>

class SidebarIcons {
public:
    // The icon of `symbol` in the palette's text colour now, made anew.
    static QIcon make(const QString& symbol);
    // The sort menu's icon, upside down for a descending order.
    static QIcon sortIcon(bool descending);

    // make()'s icon, made once per symbol and text colour.
    QIcon icon(const QString& symbol);

private:
    QHash<QString, QIcon> made_;
};
