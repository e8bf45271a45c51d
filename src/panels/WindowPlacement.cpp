#include "panels/WindowPlacement.h"

#include <QApplication>
#include <QCursor>
#include <QDataStream>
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

// QWidget::restoreGeometry gives up on a geometry saved on a screen more
// than a quarter wider or narrower than the one it would go on, so that a
// window left on a large screen opened at its default size on a small one,
// even where it fitted. The bytes are read here instead, in the layout every
// Qt since 4 writes, and the window goes where it was, moved and shrunk onto
// the screen only as far as it must be.
std::optional<SavedGeometry> savedGeometry(const QByteArray& saved)
{
    constexpr quint32 magic = 0x1D9D0CB;
    constexpr quint16 newestMajorVersion = 3;
    QDataStream stream(saved);
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 storedMagic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    QRect frame;
    SavedGeometry geometry;
    qint32 screenNumber = 0;
    quint8 maximized = 0;
    quint8 fullScreen = 0;
    stream >> storedMagic >> major >> minor >> frame >> geometry.normal >> screenNumber >>
        maximized >> fullScreen;
    // Later versions add the screen's width and the geometry of the moment,
    // which is the normal one for a window that was neither maximized nor
    // full screen.
    if (stream.status() != QDataStream::Ok || storedMagic != magic || major > newestMajorVersion ||
        !geometry.normal.isValid())
        return std::nullopt;
    geometry.maximized = maximized != 0;
    geometry.fullScreen = fullScreen != 0;
    return geometry;
}

bool restore(QWidget& window, const QByteArray& saved)
{
    const std::optional<SavedGeometry> geometry = savedGeometry(saved);
    if (!geometry)
        return false;
    window.setGeometry(geometry->normal);
    keepOnScreen(window);
    if (geometry->fullScreen)
        window.setWindowState(window.windowState() | Qt::WindowFullScreen);
    else if (geometry->maximized)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    return true;
}

} // namespace WindowPlacement
