/*
 * Runs the work of many callers on one thread that owns the X connection. run queues a task, wakes
 * the thread through an eventfd and waits until the task is done; serve runs what is queued, hands
 * out the events that came in and sleeps in poll. The first run starts the thread, and a task that
 * finds no connection opens one. The mutex guards the queue, the stop flag and each caller's done;
 * the connection and the listener have no lock and belong to the thread alone.
 */
#include "platform/x11/X11Connection.h"

#include "platform/DesktopApps.h"

#include <QLoggingCategory>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {
Q_LOGGING_CATEGORY(x11Log, "x11")
} // namespace

X11Connection::X11Connection() : wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

X11Connection::~X11Connection()
{
    {
        // The flag is set under the lock and the wake-up follows, so the thread sees it either in
        // its check before poll or through the eventfd. The descriptor is closed after the join,
        // since the thread polls it.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    if (thread_.joinable())
        thread_.join();
    if (wakeFd_ >= 0)
        close(wakeFd_);
}

void X11Connection::wake()
{
    const uint64_t one = 1;
    if (wakeFd_ >= 0 && write(wakeFd_, &one, sizeof one) < 0)
        qCDebug(x11Log, "The connection's thread could not be woken");
}

bool X11Connection::listen(Listener listener)
{
    return run([&](const Session&) { listener_ = std::move(listener); });
}

bool X11Connection::run(const std::function<void(const Session&)>& work)
{
    bool ran = false;
    const auto task = [&] {
        if (!connect())
            return;
        work(session_);
        dispatchEvents();
        if (xcb_connection_has_error(connection_))
            disconnect();
        ran = true;
    };
    // Work and the listener may call run themselves: queueing here would wait for a task that only
    // this very thread can run.
    if (thread_.joinable() && std::this_thread::get_id() == thread_.get_id()) {
        task();
        return ran;
    }
    bool done = false;
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable())
            thread_ = std::thread([this] { serve(); });
        // The task refers to locals of this call, which stay valid because run doesn't return
        // before done is set.
        tasks_.push_back([&] {
            task();
            std::lock_guard finished(mutex_);
            done = true;
        });
    }
    wake();
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return done; });
    return ran;
}

void X11Connection::serve()
{
    for (;;) {
        std::deque<std::function<void()>> tasks;
        {
            std::lock_guard lock(mutex_);
            // Tasks still queued at the stop are run first, since their callers are waiting for
            // them.
            if (tasks_.empty() && stopping_)
                break;
            tasks.swap(tasks_);
        }
        for (std::function<void()>& task : tasks) {
            task();
            // Several callers may wait on the one condition, each for its own done, so all are
            // woken.
            wake_.notify_all();
        }
        // Reading a reply can move events from the socket into xcb's own queue, where poll
        // wouldn't see them, so the queue is emptied before the thread sleeps.
        if (connection_) {
            dispatchEvents();
            if (xcb_connection_has_error(connection_))
                disconnect();
        }
        waitForWork();
    }
    listener_ = nullptr;
    disconnect();
}

void X11Connection::waitForWork()
{
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {-1, POLLIN, 0}};
    nfds_t count = 1;
    if (connection_ && listener_) {
        fds[1].fd = xcb_get_file_descriptor(connection_);
        count = 2;
    }
    {
        // A task queued before the poll has already written to wakeFd_.
        std::lock_guard lock(mutex_);
        if (!tasks_.empty() || stopping_)
            return;
    }
    if (poll(fds, count, -1) > 0 && (fds[0].revents & POLLIN)) {
        uint64_t woken = 0;
        if (read(wakeFd_, &woken, sizeof woken) < 0)
            qCDebug(x11Log, "The connection's wake-up could not be read");
    }
}

bool X11Connection::connect()
{
    if (connection_)
        return true;
    if (!DesktopApps::isX11Session())
        return false;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        qCInfo(x11Log, "The X server could not be reached");
        return false;
    }
    xcb_ewmh_connection_t ewmh{};
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(connection, &ewmh);
    xcb_generic_error_t* error = nullptr;
    if (!xcb_ewmh_init_atoms_replies(&ewmh, cookies, &error)) {
        std::free(error);
        xcb_disconnect(connection);
        qCInfo(x11Log, "The X server's atoms could not be read");
        return false;
    }
    if (screenNumber < 0 || screenNumber >= ewmh.nb_screens)
        screenNumber = 0;
    connection_ = connection;
    ewmh_ = ewmh;
    // The session points into ewmh_, so it is filled after the copy is stored there, and
    // disconnect clears both.
    session_ = {connection_, ewmh_->screens[screenNumber]->root, screenNumber, &*ewmh_};
    return true;
}

void X11Connection::disconnect()
{
    if (!connection_)
        return;
    if (ewmh_)
        xcb_ewmh_connection_wipe(&*ewmh_);
    ewmh_.reset();
    xcb_disconnect(connection_);
    connection_ = nullptr;
    session_ = {};
}

void X11Connection::dispatchEvents()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        if (event->response_type == 0) {
            const auto* error = reinterpret_cast<xcb_generic_error_t*>(event);
            qCDebug(x11Log, "X error %d of request %d on 0x%x", error->error_code,
                    error->major_code, error->resource_id);
        } else if (listener_) {
            listener_(session_, *event);
        }
        std::free(event);
    }
}

std::optional<X11Error> X11Connection::check(xcb_connection_t* connection, xcb_void_cookie_t cookie)
{
    // This waits for the server's answer. The cookie must come from a _checked request; the error
    // of an unchecked one goes to the event queue instead.
    if (xcb_generic_error_t* error = xcb_request_check(connection, cookie))
        return take(error);
    return std::nullopt;
}

X11Error X11Connection::take(xcb_generic_error_t* error)
{
    if (!error)
        return {};
    const X11Error out{error->error_code, error->major_code, error->resource_id};
    std::free(error);
    return out;
}
