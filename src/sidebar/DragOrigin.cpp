// The per-process drag token.
#include "sidebar/DragOrigin.h"

#include <QMimeData>
#include <QUuid>

namespace {

// Recognises the program's own drags by one random token, made on first use and kept until the
// process ends; null data or a missing format does not match.
const QByteArray& processToken()
{
    static const QByteArray token = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    return token;
}

} // namespace

void DragOrigin::mark(QMimeData* data)
{
    data->setData(mimeType, processToken());
}

bool DragOrigin::isFromThisProcess(const QMimeData* data)
{
    return data && data->hasFormat(mimeType) && data->data(mimeType) == processToken();
}
