#include "editor/EditorColoringSchedule.h"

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
    pause_->start(coloredOnce_ ? timing_.highlightDelayMs : 0);
}

void EditorColoringSchedule::start()
{
    const int revision = revision_;
    const QString text = steps_.currentText();
    steps_.color(text).then(this, [this, revision, text](const StyledText& result) {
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
