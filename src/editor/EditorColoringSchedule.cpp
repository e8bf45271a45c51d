/*
 * Turns a stream of change reports into colourings and drops results that come too late. Each
 * report raises a revision number and leads to start(), through the event queue until a colouring
 * has been shown and through the pause after that. start() remembers the revision and text it
 * began with, and its result is shown only if both still hold.
 */
#include "editor/EditorColoringSchedule.h"

#include "editor/WhenFinished.h"

EditorColoringSchedule::EditorColoringSchedule(Timing timing, Steps steps, Timers& timers,
                                               QObject* parent)
    : QObject(parent), timing_(timing), steps_(std::move(steps))
{
    revealFallback_ = timers.delayedCall([this] { reveal(); });
    revealFallback_->start(timing_.revealFallbackMs);
    pause_ = timers.delayedCall([this] { start(); });
}

void EditorColoringSchedule::schedule()
{
    ++revision_;
    if (coloredOnce_) {
        pause_->start(timing_.highlightDelayMs);
        return;
    }
    // No pause before the first colouring: it starts once the changes made
    // in this turn of the event loop are in, whatever the clock does.
    if (!startQueued_) {
        startQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                startQueued_ = false;
                start();
            },
            Qt::QueuedConnection);
    }
}

void EditorColoringSchedule::start()
{
    const int revision = revision_;
    const QString text = steps_.currentText();
    whenFinished(this, steps_.color(text), [this, revision, text](const StyledText& result) {
        // A dropped result leaves coloredOnce_ false, so the next change still skips the pause. No
        // retry starts here; that takes another schedule().
        if (revision != revision_ || steps_.currentText() != text)
            return;
        steps_.show(text, result);
        reveal();
        coloredOnce_ = true;
    });
}

void EditorColoringSchedule::reveal()
{
    if (revealed_)
        return;
    revealed_ = true;
    steps_.reveal();
}
