// Synthetic keys and clicks through the XTest extension on the program's X
// connection; under Wayland or without XTest nothing is sent.
#pragma once

#include "platform/InputSynth.h"
#include "platform/x11/X11Connection.h"

class X11InputSynth final : public InputSynth {
public:
    explicit X11InputSynth(X11Connection& x11) : x11_(x11) {}

    bool isAvailable() const override;
    Result<void, DesktopError> sendShortcut(Shortcut shortcut) override;
    Result<void, DesktopError> click(QPoint position) override;
    std::unique_ptr<HeldText> holdText(const QString& text, const QString& selection) override;

    // Presses and releases the shortcut on `session`'s connection, for one
    // that must send its keys inside a request sequence of its own.
    static Result<void, DesktopError> pressShortcut(const X11Connection::Session& session,
                                                    Shortcut shortcut);

private:
    X11Connection& x11_;
};
