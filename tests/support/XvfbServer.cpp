#include "XvfbServer.h"

#include "TestEnvironment.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <cstdlib>

XvfbServer::XvfbServer()
{
    process_.setStandardErrorFile(QProcess::nullDevice());
    // -displayfd writes the chosen number to our end of stdout when the
    // server is ready. -noreset keeps it as it is when its last client
    // leaves between two tests, instead of resetting while the next connects.
    process_.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                    QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x800x24"),
                    QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!process_.waitForStarted(-1))
        return;
    // A fresh server compiles its keymap first, which takes long on a loaded machine.
    QByteArray number;
    while (!number.endsWith('\n') && process_.state() == QProcess::Running &&
           testenv::waitForReadyRead(process_))
        number += process_.readAllStandardOutput();
    bool ok = false;
    const int display = number.trimmed().toInt(&ok);
    if (ok)
        display_ = QStringLiteral(":%1").arg(display);
}

XvfbServer::~XvfbServer()
{
    // Asked to end, the server removes its socket and lock files for the
    // next one to take the number.
    process_.terminate();
    testenv::waitForExit(process_);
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
    xcb_connection_t* connection = nullptr;
};

XWindowEvents::XWindowEvents() : connection_(std::make_unique<Connection>())
{
    xcb_connection_t* connection =
        xcb_connect(XvfbEnvironment::display().toLocal8Bit().constData(), nullptr);
    connection_->connection = connection;
    if (xcb_connection_has_error(connection))
        return;
    // Creation, mapping and destruction of the root's children: top-level
    // windows without a window manager, whose class and pid are set before
    // they are mapped.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    std::free(xcb_request_check(connection, xcb_change_window_attributes_checked(
                                                connection, root, XCB_CW_EVENT_MASK, &mask)));
}

XWindowEvents::~XWindowEvents()
{
    xcb_disconnect(connection_->connection);
}

bool XWindowEvents::waitUntil(const std::function<bool()>& condition, std::source_location where)
{
    const testenv::Awaiting awaiting(where);
    xcb_connection_t* connection = connection_->connection;
    while (!condition()) {
        if (xcb_connection_has_error(connection))
            return false;
        bool heard = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            std::free(event);
            heard = true;
        }
        if (!heard) {
            pollfd events{xcb_get_file_descriptor(connection), POLLIN, 0};
            if (poll(&events, 1, testenv::Awaiting::turnMs) == 0 && awaiting.givenUp())
                return condition();
        }
    }
    return true;
}
