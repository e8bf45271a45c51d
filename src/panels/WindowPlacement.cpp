#include "panels/WindowPlacement.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace WindowPlacement {

namespace {

QMargins frameOf(const QWidget& window)
{
    const QRect inner = window.geometry();
    const QRect outer = window.frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// The frame a window of this program gets here, as far as one already
// shown tells; none before the first.
QMargins usualFrame(const QWidget& placed)
{
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == &placed || !other->isVisible())
            continue;
        if (const QMargins frame = frameOf(*other); !frame.isNull())
            return frame;
    }
    return {};
}

QSize smallest(const QWidget& window)
{
    return window.minimumSizeHint().expandedTo(window.minimumSize());
}

// Places the window once more when it is first shown framed.
class FirstFraming : public QObject {
public:
    FirstFraming(QWidget& window, QScreen* screen)
        : QObject(&window), window_(&window), screen_(screen)
    {
        window.windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* handle = qobject_cast<QWindow*>(watched);
        if (event->type() != QEvent::Expose || !handle || !handle->isExposed())
            return false;
        if (window_ && screen_) {
            const QRect fitted = within(screen_->availableGeometry(), frameOf(*window_),
                                        window_->geometry(), smallest(*window_));
            if (fitted != window_->geometry())
                window_->setGeometry(fitted);
        }
        deleteLater();
        handle->removeEventFilter(this);
        return false;
    }

private:
    QPointer<QWidget> window_;
    QPointer<QScreen> screen_;
};

} // namespace

QRect within(const QRect& available, const QMargins& frame, const QRect& wanted,
             const QSize& minimum)
{
    const QRect room = available.marginsRemoved(frame);
    const QSize size = wanted.size().boundedTo(room.size()).expandedTo(minimum);
    const int x = std::max(room.left(), std::min(wanted.x(), room.right() + 1 - size.width()));
    const int y = std::max(room.top(), std::min(wanted.y(), room.bottom() + 1 - size.height()));
    return {QPoint(x, y), size};
}

namespace {

void place(QWidget& window, QScreen* screen, const QRect& wanted)
{
    window.setGeometry(
        within(screen->availableGeometry(), usualFrame(window), wanted, smallest(window)));
    window.createWinId();
    new FirstFraming(window, screen);
}

} // namespace

void placeOnScreen(QWidget& window)
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect wanted(QPoint(), window.size());
    wanted.moveCenter(screen->availableGeometry().center());
    place(window, screen, wanted);
}

void keepOnScreen(QWidget& window)
{
    QScreen* screen = QGuiApplication::screenAt(window.geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    place(window, screen, window.geometry());
}

} // namespace WindowPlacement
