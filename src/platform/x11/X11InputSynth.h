// Synthetic keys and clicks through the XTest extension on the program's X
// connection; under Wayland or without XTest nothing is sent.
#pragma once

#include "platform/InputSynth.h"

class X11Connection;

class X11InputSynth final : public InputSynth {
public:
    explicit X11InputSynth(X11Connection& x11) : x11_(x11) {}

    bool isAvailable() const override;
    Result<void, DesktopError> sendShortcut(Shortcut shortcut) override;
    Result<void, DesktopError> click(QPoint position) override;
    std::unique_ptr<HeldText> holdText(const QString& text, const QString& selection) override;

private:
    X11Connection& x11_;
};
