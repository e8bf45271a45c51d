// The drag data of a snippet card: its SnippetDragPayload as JSON, marked as
// coming from this process. List rows take only such drops.
#pragma once

#include "sidebar/SnippetDragPayload.h"

#include <optional>

class QMimeData;

namespace SnippetDragMime {

QMimeData* mimeData(const SnippetDragPayload& payload);
bool canDecode(const QMimeData* data);
// Nothing when the data came from another process or does not decode.
std::optional<SnippetDragPayload> payload(const QMimeData* data);

} // namespace SnippetDragMime
