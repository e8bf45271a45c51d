// A private X server for tests that open real windows, and waiting on its
// events. Xvfb picks a free display number itself and reports it once it
// accepts connections, so test processes running side by side never race for
// one number. The X11 test executables share one server among their tests
// (XvfbEnvironment).
#pragma once

#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <source_location>

class XvfbServer {
public:
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N", or empty when no server could be started.
    const QString& display() const { return display_; }

private:
    QProcess process_;
    QString display_;
};

// Starts the server before the first test and points DISPLAY at it (and at
// no desktop session) until the last test has run.
class XvfbEnvironment final : public testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

    // The shared server's display, ":N".
    static QString display();

private:
    std::unique_ptr<XvfbServer> server_;
    QByteArray savedDisplay_;
    QByteArray savedDesktop_;
};

// A connection to the shared server that hears of every top-level window
// being created, mapped or destroyed: waits end on those events instead of
// on a clock.
class XWindowEvents {
public:
    XWindowEvents();
    ~XWindowEvents();
    XWindowEvents(const XWindowEvents&) = delete;
    XWindowEvents& operator=(const XWindowEvents&) = delete;

    // Checks `condition` now and after each batch of events until it holds;
    // false when the connection to the server broke first (or the wait gave up).
    bool waitUntil(const std::function<bool()>& condition,
                   std::source_location where = std::source_location::current());

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};
