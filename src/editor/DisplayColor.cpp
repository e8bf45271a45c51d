// sRGB <-> Display P3: both use the sRGB transfer curve and the D65 white
// point, so the conversion is decode, 3x3 matrix, encode.
#include "editor/DisplayColor.h"

#include <algorithm>
#include <cmath>

namespace {

// The sign is taken off before the curve and put back after, because extended-range components can
// be negative and std::pow of a negative base with exponent 2.4 is NaN.
double decode(double v)
{
    const double a = std::abs(v);
    const double linear = a <= 0.04045 ? a / 12.92 : std::pow((a + 0.055) / 1.055, 2.4);
    return std::copysign(linear, v);
}

// Inverse of decode, with the same handling of the sign. The two branches meet at the matching
// point: 0.0031308 * 12.92 is about 0.04045, the limit decode tests.
double encode(double v)
{
    const double a = std::abs(v);
    const double gamma = a <= 0.0031308 ? a * 12.92 : 1.055 * std::pow(a, 1 / 2.4) - 0.055;
    return std::copysign(gamma, v);
}

using Matrix = std::array<std::array<double, 3>, 3>;

// Rows give the output red, green and blue. Each row sums to 1 within about 1e-7, so white stays
// white only up to that rounding.
constexpr Matrix srgbToP3{
    {{0.8224621, 0.1775380, 0.0}, {0.0331941, 0.9668058, 0.0}, {0.0170827, 0.0723974, 0.9105199}}};
// The negative entries take saturated P3 colours out of the sRGB range: linear P3 red (1, 0, 0)
// becomes about (1.225, -0.042, -0.020).
constexpr Matrix p3ToSrgb{{{1.2249401, -0.2249404, 0.0},
                           {-0.0420569, 1.0420571, 0.0},
                           {-0.0196376, -0.0786361, 1.0982735}}};

// The matrix holds only for linear light, so all three channels are decoded before any is mixed.
// Nothing is clamped here.
std::array<double, 3> convert(const Matrix& m, double r, double g, double b)
{
    const double lr = decode(r), lg = decode(g), lb = decode(b);
    std::array<double, 3> out{};
    for (int i = 0; i < 3; ++i)
        out[i] = encode(m[i][0] * lr + m[i][1] * lg + m[i][2] * lb);
    return out;
}

// Greys are the same in both spaces; keep them exact rather than off by the
// matrices' rounding.
bool isGrey(double r, double g, double b)
{
    return r == g && g == b;
}

} // namespace

DisplayColor DisplayColor::p3(double red, double green, double blue, double alpha)
{
    return {red, green, blue, alpha};
}

DisplayColor DisplayColor::srgb(double red, double green, double blue, double alpha)
{
    if (isGrey(red, green, blue))
        return {red, green, blue, alpha};
    const auto c = convert(srgbToP3, red, green, blue);
    return {c[0], c[1], c[2], alpha};
}

DisplayColor DisplayColor::hex(unsigned value, double alpha)
{
    return srgb(((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0,
                (value & 0xFF) / 255.0, alpha);
}

std::array<double, 3> DisplayColor::toSrgb() const
{
    if (isGrey(red, green, blue))
        return {red, green, blue};
    return convert(p3ToSrgb, red, green, blue);
}

QColor DisplayColor::toQColor() const
{
    const auto c = toSrgb();
    auto unit = [](double v) { return float(std::clamp(v, 0.0, 1.0)); };
    return QColor::fromRgbF(unit(c[0]), unit(c[1]), unit(c[2]), unit(alpha));
}

// Weighs the encoded, unclamped components, so a colour outside sRGB can give a result outside
// 0...1.
double DisplayColor::srgbLuminance() const
{
    const auto c = toSrgb();
    return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
}

double DisplayColor::srgbDistanceSquared(const DisplayColor& other) const
{
    const auto a = toSrgb();
    const auto b = other.toSrgb();
    double d = 0;
    for (int i = 0; i < 3; ++i)
        d += (a[i] - b[i]) * (a[i] - b[i]);
    return d;
}

DisplayColor DisplayColor::withAlpha(double newAlpha) const
{
    return {red, green, blue, newAlpha};
}
