// Snippet card drag data.
#include "sidebar/SnippetDragMime.h"

#include "sidebar/DragOrigin.h"

#include <QMimeData>

namespace {

// Writes a payload as JSON together with the DragOrigin mark, and reads it back only when both are
// present, so JSON dragged in from another program is refused before parsing.
const QString jsonType = QStringLiteral("application/json");

} // namespace

QMimeData* SnippetDragMime::mimeData(const SnippetDragPayload& payload)
{
    auto* data = new QMimeData;
    data->setData(jsonType, payload.toJson());
    DragOrigin::mark(data);
    return data;
}

bool SnippetDragMime::canDecode(const QMimeData* data)
{
    return DragOrigin::isFromThisProcess(data) && data->hasFormat(jsonType);
}

std::optional<SnippetDragPayload> SnippetDragMime::payload(const QMimeData* data)
{
    // Checks only the mark and the format; fromJson may still return nothing.
    if (!canDecode(data))
        return std::nullopt;
    return SnippetDragPayload::fromJson(data->data(jsonType));
}
