/*
 * Decides for each left-button event whether it reaches the window. eventFilter() turns the Qt
 * event into a kind, a pen flag and a window position; filter() keeps the press position and
 * whether the drag has broken free. That state runs from press through drags to release, and
 * events not from a pen leave it alone.
 */
#include "app/TabletDragFilter.h"

#include <QMouseEvent>
#include <QPointingDevice>

#include <cmath>

bool TabletDragFilter::filter(Kind kind, bool fromPen, QPointF windowPosition)
{
    if (!fromPen)
        return true;
    switch (kind) {
    case Kind::Press:
        downLocation_ = windowPosition;
        idle_ = false;
        dragPassed_ = false;
        return true;
    case Kind::Drag: {
        // Once passed, a drag stays passed, even back near the press; moves with no press recorded
        // pass too.
        if (dragPassed_ || idle_)
            return true;
        const QPointF d = windowPosition - downLocation_;
        // A press at (100, 100) and a move to (103, 104) give 5, held back; (104, 105) gives about
        // 6.4 and passes.
        if (std::hypot(d.x(), d.y()) < kThreshold)
            return false;
        dragPassed_ = true;
        return true;
    }
    case Kind::Release:
        downLocation_ = {};
        idle_ = true;
        dragPassed_ = false;
        return true;
    }
    return true;
}

bool TabletDragEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    TabletDragFilter::Kind kind;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        kind = TabletDragFilter::Kind::Press;
        break;
    case QEvent::MouseMove:
        kind = TabletDragFilter::Kind::Drag;
        break;
    case QEvent::MouseButtonRelease:
        kind = TabletDragFilter::Kind::Release;
        break;
    default:
        return QObject::eventFilter(watched, event);
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    // For a move button() is NoButton, so the held buttons are asked instead.
    const bool leftButton = kind == TabletDragFilter::Kind::Drag
                                ? mouse->buttons().testFlag(Qt::LeftButton)
                                : mouse->button() == Qt::LeftButton;
    // Only window-level events: the same event reaches each widget on the way
    // to its receiver, and the filter must see it once.
    if (!leftButton || !watched->isWindowType())
        return QObject::eventFilter(watched, event);
    const QPointingDevice* device = mouse->pointingDevice();
    const bool fromPen = device && (device->type() == QInputDevice::DeviceType::Stylus ||
                                    device->type() == QInputDevice::DeviceType::Airbrush);
    // The answers are opposite: a Qt event filter returns true to stop an event.
    return !filter_.filter(kind, fromPen, mouse->scenePosition());
}
