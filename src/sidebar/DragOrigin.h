// Marks drag data as made by this process, so that drops between cards,
// lists and folders are taken only from this running program: another
// program can put the same plain text or JSON on a drag, but not the
// random token that this process holds.
#pragma once

#include <QString>

class QMimeData;

namespace DragOrigin {

inline const QString mimeType = QStringLiteral("application/x-quillory-drag-origin");

void mark(QMimeData* data);
bool isFromThisProcess(const QMimeData* data);

} // namespace DragOrigin
