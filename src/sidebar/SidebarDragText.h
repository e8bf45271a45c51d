// The text a dragged tree row carries: "folder:" or "prompt:" followed by an
// upper-case UUID, items joined by ";". Its reader accepts any plain text and
// skips every piece that names nothing.
#pragma once

#include "sidebar/SidebarSelection.h"

#include <QList>
#include <QStringList>

class QMimeData;

namespace SidebarDragText {

QString itemText(const SidebarSelection& item);
// One item per value, in the set's enumeration order.
QStringList dragItemTexts(const SidebarSelectionSet& items);
QString join(const SidebarSelectionSet& items);
// The items named by the text, in text order.
QList<SidebarSelection> parse(const QString& text);

// Drag data for a tree drag: the text as plain text, marked as coming from
// this process (see DragOrigin).
QMimeData* mimeData(const QString& text);
// The tree drag text of a drop, or nothing when the drop carries none or came
// from another process.
std::optional<QString> fromMimeData(const QMimeData* data);

} // namespace SidebarDragText
