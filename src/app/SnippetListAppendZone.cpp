/*
 * Tells the model while a snippet drag is over the strip and, on a drop, hands it the decoded
 * payload once control is back in the event loop.
 */
#include "app/SnippetListAppendZone.h"

#include "app/SnippetListScreenModel.h"
#include "sidebar/SnippetDragMime.h"
#include "sidebar/SnippetDragPayload.h"

#include <QDragEnterEvent>
#include <QPointer>
#include <QTimer>

SnippetListAppendZone::SnippetListAppendZone(SnippetListScreenModel& model, QWidget* parent)
    : QWidget(parent), model_(model)
{
    setAcceptDrops(true);
}

void SnippetListAppendZone::dragEnterEvent(QDragEnterEvent* event)
{
    if (!SnippetDragMime::canDecode(event->mimeData())) {
        event->ignore();
        return;
    }
    // Sets the action outright instead of taking the proposed one, so the drag counts as a move
    // whatever was proposed.
    event->setDropAction(Qt::MoveAction);
    event->accept();
    model_.appendTargeted(true);
}

void SnippetListAppendZone::dragLeaveEvent(QDragLeaveEvent*)
{
    model_.appendTargeted(false);
}

void SnippetListAppendZone::dropEvent(QDropEvent* event)
{
    // Qt sends no leave event after a drop, so the mark is cleared here, before a payload that
    // can't be decoded returns early.
    model_.appendTargeted(false);
    const std::optional<SnippetDragPayload> payload = SnippetDragMime::payload(event->mimeData());
    if (!payload) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // After the drag's own event handling: the move changes the list.
    QPointer<SnippetListScreenModel> model(&model_);
    QTimer::singleShot(0, &model_, [model, payload = *payload] {
        if (model)
            model->handleAppendDrop(payload);
    });
}
