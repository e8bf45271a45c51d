// The symbols of the Settings window and the tray's panel, asked for by their
// symbol names ("gearshape", "magnifyingglass", ...) and drawn in one colour,
// and the tray item's own image.
#pragma once

#include <QColor>
#include <QIcon>

namespace PanelIcons {

// A drawn symbol in `color`; an empty icon for a name it does not know.
QIcon symbol(const QString& name, const QColor& color);
// The tray item's image: a quill on a rounded square.
QIcon menuBarIcon();

} // namespace PanelIcons
