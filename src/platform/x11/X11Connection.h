// The program's one connection to the X server. Every X request is made on
// the connection's own thread, and a failed request comes back as that
// request's result: a window that vanished between two requests is an error
// value, never the end of the program (xcb reports errors per request; it
// has no handler that exits the way Xlib's default one does). Events the
// server sends for what a request asked (the keys of a grab, a changed
// keyboard mapping) go to one listener on the same thread.
#pragma once

#include "result/Result.h"

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <QtGlobal>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

// An X protocol error in answer to one request.
struct X11Error {
    int code = 0; // 3: BadWindow
    int majorOpcode = 0;
    quint32 resource = 0;
};

// A reply that xcb allocated, freed with free().
struct X11ReplyDeleter {
    void operator()(void* reply) const { std::free(reply); }
};
template <class Reply> using X11Reply = std::unique_ptr<Reply, X11ReplyDeleter>;

class X11Connection {
public:
    // What a request needs: the connection, the default screen's root window
    // and number, and the EWMH atoms interned on it.
    struct Session {
        xcb_connection_t* connection = nullptr;
        xcb_window_t root;
        int screenNumber;
        xcb_ewmh_connection_t* ewmh = nullptr;
    };

    X11Connection();
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    // Runs `work` on the connection's thread and waits for it. False, with
    // `work` not run, when this is no X11 session or the server can't be
    // reached; a connection the server dropped is made again on the next call.
    bool run(const std::function<void(const Session&)>& work);

    // From now on every event the server sends goes to `listener`, on the
    // connection's thread, in order; an empty one stops listening. False
    // when there is no X server to listen to.
    using Listener = std::function<void(const Session&, const xcb_generic_event_t&)>;
    bool listen(Listener listener);

    // The error of a checked request that has no reply; nullopt when it went through.
    static std::optional<X11Error> check(xcb_connection_t* connection, xcb_void_cookie_t cookie);
    // The reply to `cookie` read with xcb's `replyFunction`, or the request's error.
    template <class Cookie, class ReplyFunction>
    static auto reply(xcb_connection_t* connection, Cookie cookie, ReplyFunction replyFunction)
        -> Result<
            X11Reply<std::remove_pointer_t<decltype(replyFunction(connection, cookie, nullptr))>>,
            X11Error>
    {
        xcb_generic_error_t* error = nullptr;
        auto* answer = replyFunction(connection, cookie, &error);
        using Reply = std::remove_pointer_t<decltype(answer)>;
        if (!answer)
            return failure(take(error));
        std::free(error);
        return X11Reply<Reply>(answer);
    }
    // The error xcb handed back (freed here); a dropped connection gives code 0.
    static X11Error take(xcb_generic_error_t* error);

private:
    void serve();
    void wake();
    bool connect();
    void disconnect();
    // Hands the events that came in to the listener; errors of requests
    // nobody checked arrive as events too, and are logged and dropped.
    void dispatchEvents();
    // Sleeps until a task is queued or, while listening, the server sends.
    void waitForWork();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::thread thread_;
    // Written to wake the connection's thread for a task or to stop.
    int wakeFd_ = -1;
    // Touched on the connection's thread only.
    Listener listener_;
    xcb_connection_t* connection_ = nullptr;
    std::optional<xcb_ewmh_connection_t> ewmh_;
    Session session_{};
};
