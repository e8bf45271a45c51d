/*
 * Turns Qt focus, mouse and key events into callbacks for the view's owner and sets the caret
 * width from the device pixel ratio. Focus and click handlers share one remembered state, so the
 * owner hears about changes and not repeats. Keys are offered to the owner before the base class,
 * with Tab caught a step earlier in the general event handler. A free function applies the same
 * filtering of repeats to scroll offsets.
 */
#include "editor/FocusAwareTextView.h"

#include <QKeyEvent>
#include <QScrollBar>

#include <cmath>
#include <limits>
#include <memory>

FocusAwareTextView::FocusAwareTextView(QWidget* parent) : HeaderHostingTextView(parent)
{
    updateInsertionIndicator();
}

double FocusAwareTextView::insertionIndicatorWidthScale(double devicePixelRatio)
{
    const double scale = std::max(1.0, devicePixelRatio);
    return std::max(1.15, 2.35 - 2 / (2.4 * scale));
}

void FocusAwareTextView::report(bool focused)
{
    // The stored state starts empty, so the first report goes out whatever its value.
    if (lastReportedFocus_ == focused)
        return;
    // Stored before the callback runs, so a nested report of the same state stops at the check
    // above.
    lastReportedFocus_ = focused;
    if (onFocusChanged)
        onFocusChanged(focused);
}

void FocusAwareTextView::focusInEvent(QFocusEvent* event)
{
    HeaderHostingTextView::focusInEvent(event);
    report(true);
    updateInsertionIndicator();
}

void FocusAwareTextView::focusOutEvent(QFocusEvent* event)
{
    HeaderHostingTextView::focusOutEvent(event);
    // A popup opened from the editor (the autocomplete list never takes focus)
    // does not count as leaving it.
    if (event->reason() != Qt::PopupFocusReason)
        report(false);
}

void FocusAwareTextView::mousePressEvent(QMouseEvent* event)
{
    HeaderHostingTextView::mousePressEvent(event);
    // After a focus-in this is a repeat and is dropped.
    report(true);
}

void FocusAwareTextView::keyPressEvent(QKeyEvent* event)
{
    if (onKeyDown && onKeyDown(event)) {
        event->accept();
        return;
    }
    HeaderHostingTextView::keyPressEvent(event);
}

bool FocusAwareTextView::event(QEvent* event)
{
    // Tab is an ordinary key here (the autocomplete list takes it), not focus navigation.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && onKeyDown &&
            onKeyDown(key)) {
            key->accept();
            return true;
        }
    }
    if (event->type() == QEvent::ScreenChangeInternal)
        updateInsertionIndicator();
    return HeaderHostingTextView::event(event);
}

void FocusAwareTextView::updateInsertionIndicator()
{
    // Qt draws the caret itself: widen it by the scale, in whole device pixels.
    const double ratio = devicePixelRatioF();
    // At a ratio of 1 the scale is about 1.52, which rounds to 2 pixels.
    setCursorWidth(std::max(1, int(std::lround(insertionIndicatorWidthScale(ratio)))));
}

QMetaObject::Connection observeScrollOffset(QAbstractScrollArea* area,
                                            std::function<void(double)> callback)
{
    // NaN equals no number, so the first value passes the comparison. The shared pointer keeps the
    // last value between calls.
    auto last = std::make_shared<double>(std::numeric_limits<double>::quiet_NaN());
    // With `area` as the context object, the connection ends when the area is destroyed.
    return QObject::connect(area->verticalScrollBar(), &QScrollBar::valueChanged, area,
                            [last, callback = std::move(callback)](int value) {
                                if (double(value) == *last)
                                    return;
                                *last = value;
                                callback(value);
                            });
}
