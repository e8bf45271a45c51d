// Icons of the sidebar and the Bin, asked for by the symbol names the rest of
// the sidebar uses ("folder", "list.bullet", "trash", ...). The desktop icon
// theme is used where it has one; otherwise a small drawn icon, so that the
// sidebar looks the same where no theme is installed.
#pragma once

#include <QIcon>

namespace SidebarIcons {

QIcon icon(const QString& symbol);
// The sort menu's icon, upside down for a descending order.
QIcon sortIcon(bool descending);

} // namespace SidebarIcons
