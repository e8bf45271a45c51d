// Icons of the detail pane, asked for by the symbol names the pane's texts
// use ("pencil", "paperplane.fill", "play.fill", ...), drawn in the colour
// given so that they follow the light or dark look. Symbols the sidebar
// already draws come from there.
#pragma once

#include <QColor>
#include <QIcon>

namespace DetailIcons {

QIcon icon(const QString& symbol, const QColor& color);

} // namespace DetailIcons
