// When the editor's text is coloured: a pause after the last change (none
// before the first colouring: that one starts as soon as the event loop
// turns, without the clock), one colouring started per pause, a colouring
// that comes back for an older text than the one shown dropped, and the text
// revealed once the first colouring is in or the fallback pause has run out,
// whichever comes first. The editor says what a colouring is, how its result
// is shown and how the text is revealed.
#pragma once

#include "editor/StyledText.h"
#include "platform/Timers.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class EditorColoringSchedule : public QObject {
    Q_OBJECT
public:
    struct Timing {
        int highlightDelayMs = 120; // pause after the last change before colouring
        int revealFallbackMs = 400; // shown by then even when no colouring arrived
    };
    struct Steps {
        std::function<QString()> currentText;
        // Starts colouring `text`.
        std::function<QFuture<StyledText>(const QString& text)> color;
        // Shows the colouring of `text`, which is still the text shown.
        std::function<void(const QString& text, const StyledText& result)> show;
        std::function<void()> reveal;
    };

    // Both waits run on `timers`.
    EditorColoringSchedule(Timing timing, Steps steps, Timers& timers, QObject* parent = nullptr);

    // The text, the scheme or anything else the colouring depends on changed.
    void schedule();

    bool isRevealed() const { return revealed_; }
    bool hasCompletedFirstColoring() const { return coloredOnce_; }

private:
    void start();
    void reveal();

    Timing timing_;
    Steps steps_;
    std::unique_ptr<DelayedCall> pause_;
    std::unique_ptr<DelayedCall> revealFallback_;
    int revision_ = 0;
    bool startQueued_ = false;
    bool coloredOnce_ = false;
    bool revealed_ = false;
};
