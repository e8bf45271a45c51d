// The snippet editor's text view: reports focus changes once each, lets its
// owner see key presses first, and draws a wider caret.
#pragma once

#include "editor/HeaderHostingTextView.h"

#include <QAbstractScrollArea>

#include <functional>
#include <optional>

class QKeyEvent;

class FocusAwareTextView : public HeaderHostingTextView {
    Q_OBJECT

public:
    explicit FocusAwareTextView(QWidget* parent = nullptr);

    // Called with true when the view gains focus (or is clicked), false when it loses it.
    std::function<void(bool)> onFocusChanged;
    // Sees every key first; true means handled, and the text view never sees it.
    std::function<bool(QKeyEvent*)> onKeyDown;

    // max(1.15, 2.35 - 2 / (2.4 x scale)) for a device pixel ratio (at least 1).
    static double insertionIndicatorWidthScale(double devicePixelRatio);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void report(bool focused);
    void updateInsertionIndicator();

    std::optional<bool> lastReportedFocus_;
};

// Reports the vertical scroll offset of `area` to `callback` whenever it
// changes, the first change always. Disconnect the returned connection to stop.
QMetaObject::Connection observeScrollOffset(QAbstractScrollArea* area,
                                            std::function<void(double)> callback);
