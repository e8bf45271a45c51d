// The small badge a dragged snippet card (or sidebar row) shows under the
// pointer: its symbol and title on a rounded, bordered chip in the light or
// dark look.
#pragma once

#include "platform/ColorScheme.h"

#include <QPixmap>
#include <QString>

namespace DragPreviewBadge {

// Drawn at the screen's device pixel ratio (2 when there is no screen).
QPixmap render(const QString& icon, const QString& title, ColorScheme scheme);

// The cache key of one badge: icon, U+001E, title, U+001E, "dark" or "light".
QString cacheKey(const QString& icon, const QString& title, ColorScheme scheme);

} // namespace DragPreviewBadge
