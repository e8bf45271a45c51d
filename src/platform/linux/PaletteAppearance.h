// The running program's colour scheme, read from the application palette (a
// dark window background means dark); a preview sets the palette of the
// scheme it shows and puts the earlier one back when it ends.
#pragma once

#include "platform/Appearance.h"

#include <QPalette>

#include <atomic>

class PaletteAppearance final : public Appearance {
public:
    // Read from any thread: previews are coloured on workers.
    ColorScheme current() const override;
    // Changes the application palette: GUI thread only.
    void setPreview(std::optional<ColorScheme> scheme) override;

    // Dark when the palette's window colour is darker than its window text.
    static ColorScheme fromPalette(const QPalette& palette);
    // The dark palette the program draws in when the desktop gives it none.
    static QPalette darkPalette();

private:
    // -1: no preview; otherwise the ColorScheme value.
    std::atomic<int> preview_{-1};
    // The palette the application had before the preview changed it.
    std::optional<QPalette> paletteBeforePreview_;
};
