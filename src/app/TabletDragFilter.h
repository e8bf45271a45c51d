// Holds back the drag events of a pen press until the pen has moved 6 points
// from where it went down, so that a tap with a slightly moving pen is a
// click and never starts a drag. Mouse and touchpad events always pass.
#pragma once

#include <QObject>
#include <QPointF>

class TabletDragFilter {
public:
    enum class Kind { Press, Drag, Release };

    static constexpr double kThreshold = 6.0;

    // True when the event is to be delivered, false to swallow it.
    bool filter(Kind kind, bool fromPen, QPointF windowPosition);

private:
    QPointF downLocation_;
    bool idle_ = true;
    bool dragPassed_ = false;
};

// Applies a TabletDragFilter to the left-button mouse events of the whole
// application; installed once for the run.
class TabletDragEventFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TabletDragFilter filter_;
};
