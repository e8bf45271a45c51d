// The text of a synthetic paste served on one X selection from a connection
// and a window of its own: a request for a text flavour gets exactly this
// text, whoever asks, and a SelectionClear says another program took the
// selection over; once the paste keys are pressed, the selection is taken
// back at once. Which windows asked is kept, so that the launcher learns
// whether the program it pasted into read this text.
#pragma once

#include "platform/InputSynth.h"
#include "platform/x11/X11Connection.h"

#include <QByteArray>

#include <condition_variable>
#include <mutex>
#include <vector>

class X11HeldText final : public InputSynth::HeldText {
public:
    // Takes the selection; false when there is no X server, or another
    // program owns the selection before this one's ownership was settled.
    bool hold(const QString& text, const QString& selection);
    ~X11HeldText() override;

    Result<void, DesktopError> pressKeys(InputSynth::Shortcut keys, quint32 window) override;
    Read waitForRead(quint32 window, int waitMs) override;

private:
    // On the connection's thread.
    void handle(const X11Connection::Session& session, const xcb_generic_event_t& event);
    void answer(const X11Connection::Session& session,
                const xcb_selection_request_event_t& request);

    X11Connection x11_;
    QByteArray utf8_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    xcb_timestamp_t since_ = XCB_CURRENT_TIME;
    // The bits of a resource id that a client picks; the rest name the client.
    uint32_t clientMask_ = 0;
    struct Atoms {
        xcb_atom_t targets, utf8String, text, plainUtf8, string;
    } atoms_{};

    std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_: the requestors served, in order; whether another
    // program owns the selection now; whether the keys were pressed, after
    // which a loss is taken back and counted as a takeover.
    std::vector<xcb_window_t> readers_;
    bool lost_ = false;
    bool pressed_ = false;
    bool takenOver_ = false;
};
