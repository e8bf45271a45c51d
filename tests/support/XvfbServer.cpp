#include "XvfbServer.h"

#include "TestEnvironment.h"

#include <QDeadlineTimer>

#include <X11/Xlib.h>
#include <poll.h>

XvfbServer::XvfbServer()
{
    process_.setStandardErrorFile(QProcess::nullDevice());
    // -displayfd writes the chosen number to our end of stdout when the
    // server is ready.
    process_.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp")});
    if (!process_.waitForStarted(testenv::deadline(30000)))
        return;
    // A fresh server compiles its keymap first, which takes long on a loaded machine.
    QDeadlineTimer ready(testenv::deadline(60000));
    QByteArray number;
    while (!number.endsWith('\n') && process_.state() == QProcess::Running &&
           process_.waitForReadyRead(static_cast<int>(ready.remainingTime())))
        number += process_.readAllStandardOutput();
    bool ok = false;
    const int display = number.trimmed().toInt(&ok);
    if (ok)
        display_ = QStringLiteral(":%1").arg(display);
}

XvfbServer::~XvfbServer()
{
    process_.terminate();
    if (!process_.waitForFinished(testenv::deadline(10000))) {
        process_.kill();
        process_.waitForFinished();
    }
}

namespace {
XvfbEnvironment* current = nullptr;
}

void XvfbEnvironment::SetUp()
{
    server_ = std::make_unique<XvfbServer>();
    ASSERT_FALSE(server_->display().isEmpty()) << "Xvfb did not start";
    savedDisplay_ = qgetenv("DISPLAY");
    savedDesktop_ = qgetenv("XDG_CURRENT_DESKTOP");
    qputenv("DISPLAY", server_->display().toLocal8Bit());
    qunsetenv("XDG_CURRENT_DESKTOP");
    current = this;
}

void XvfbEnvironment::TearDown()
{
    current = nullptr;
    if (savedDisplay_.isNull())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", savedDisplay_);
    if (!savedDesktop_.isNull())
        qputenv("XDG_CURRENT_DESKTOP", savedDesktop_);
    server_.reset();
}

QString XvfbEnvironment::display()
{
    return current && current->server_ ? current->server_->display() : QString();
}

struct XWindowEvents::Connection {
    Display* display = nullptr;
};

XWindowEvents::XWindowEvents() : connection_(std::make_unique<Connection>())
{
    connection_->display = XOpenDisplay(XvfbEnvironment::display().toLocal8Bit().constData());
    if (!connection_->display)
        return;
    // Creation, mapping and destruction of the root's children: top-level
    // windows without a window manager, whose class and pid are set before
    // they are mapped.
    Display* display = connection_->display;
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask | PropertyChangeMask);
    XSync(display, False);
}

XWindowEvents::~XWindowEvents()
{
    if (connection_->display)
        XCloseDisplay(connection_->display);
}

bool XWindowEvents::waitUntil(const std::function<bool()>& condition, int msecs)
{
    Display* display = connection_->display;
    QDeadlineTimer deadline(testenv::deadline(msecs));
    while (!condition()) {
        if (!display || deadline.hasExpired())
            return false;
        pollfd events{ConnectionNumber(display), POLLIN, 0};
        if (XPending(display) == 0 &&
            poll(&events, 1, static_cast<int>(deadline.remainingTime())) <= 0)
            continue;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
    }
    return true;
}
