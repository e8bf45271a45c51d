// A colour scheme its holder sets: tests and the screenshot tools draw in a
// known one whatever the desktop's palette.
#pragma once

#include "platform/Appearance.h"

#include <optional>

class FixedAppearance final : public Appearance {
public:
    explicit FixedAppearance(ColorScheme scheme = ColorScheme::Light) : scheme_(scheme) {}

    ColorScheme current() const override { return preview_.value_or(scheme_); }
    void setPreview(std::optional<ColorScheme> scheme) override { preview_ = scheme; }
    void set(ColorScheme scheme) { scheme_ = scheme; }

private:
    ColorScheme scheme_;
    std::optional<ColorScheme> preview_;
};
