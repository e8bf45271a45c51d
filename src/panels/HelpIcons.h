// Icons of the guide's toolbar, asked for by the symbol names of its buttons
// ("chevron.left", "chevron.right", "house"): the desktop theme's icon where
// it has one, otherwise a small drawn one in `color`.
#pragma once

#include <QColor>
#include <QIcon>

namespace HelpIcons {

QIcon icon(const QString& symbol, const QColor& color);

} // namespace HelpIcons
