// A colour as the colouring code computes with it: red, green, blue and alpha
// in the Display P3 space, in double precision. Fixed colours are given in
// sRGB and converted on creation; blends happen in P3; only drawing converts
// back to (clamped) sRGB for Qt.
#pragma once

#include <QColor>

#include <array>

struct DisplayColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    bool operator==(const DisplayColor&) const = default;

    // Components already in Display P3.
    static DisplayColor p3(double red, double green, double blue, double alpha = 1);
    // sRGB components (extended range allowed), converted to Display P3.
    static DisplayColor srgb(double red, double green, double blue, double alpha = 1);
    // 0xRRGGBB in sRGB, each byte divided by 255.
    static DisplayColor hex(unsigned value, double alpha = 1);

    // The sRGB components (extended: values may fall outside 0...1).
    std::array<double, 3> toSrgb() const;
    // For drawing: sRGB clamped to 0...1.
    QColor toQColor() const;
    // sRGB luminance 0.299 r + 0.587 g + 0.114 b.
    double srgbLuminance() const;
    // Squared distance of the sRGB components, alpha ignored.
    double srgbDistanceSquared(const DisplayColor& other) const;
    DisplayColor withAlpha(double alpha) const;
};
