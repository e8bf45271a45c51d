// A top-level window that deletes itself when closed and is made anew when
// wanted again. One still open when its holder goes is deleted then, so a
// holder declares it after everything the window uses.
#pragma once

#include <QPointer>
#include <QWidget>

template <class Window>
class ClosableWindow {
public:
    ClosableWindow() = default;
    ClosableWindow(const ClosableWindow&) = delete;
    ClosableWindow& operator=(const ClosableWindow&) = delete;
    ~ClosableWindow() { delete window_.data(); }

    // Takes `window`, which deletes itself when closed.
    void hold(Window* window)
    {
        delete window_.data();
        window->setAttribute(Qt::WA_DeleteOnClose);
        window_ = window;
    }
    Window* get() const { return window_.data(); }
    Window* operator->() const { return window_.data(); }
    explicit operator bool() const { return !window_.isNull(); }

private:
    QPointer<Window> window_;
};
