// The bytes QWidget::saveGeometry writes, made for a screen the test does not
// have: what a window left on another screen stored in the preferences.
#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QRect>

// A window left at `normal` (without its frame) on the first screen, `screenWidth`
// wide, in the layout of `majorVersion` (1 before Qt 5.4, 2 until 5.12, 3 since).
inline QByteArray savedWindowGeometry(const QRect& normal, int screenWidth, bool maximized = false,
                                      quint16 majorVersion = 3)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_0);
    // The frame a window manager gave it: a title bar of 30 and a border of 1.
    const QRect frame = normal.adjusted(-1, -30, 1, 1);
    stream << quint32(0x1D9D0CB) << majorVersion << quint16(0) << frame << normal << qint32(0)
           << quint8(maximized ? Qt::WindowMaximized : 0) << quint8(0);
    if (majorVersion > 1)
        stream << qint32(screenWidth);
    if (majorVersion > 2)
        stream << (maximized ? QRect(0, 0, screenWidth, 1000) : normal);
    return bytes;
}
