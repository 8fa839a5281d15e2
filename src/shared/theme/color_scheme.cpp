/*
 * Converts colours between sRGB and CIE LCh and builds a colour scheme from a seed. lchOf goes
 * from sRGB to linear RGB, then XYZ, then Lab, then LCh. colorAt runs that path back, and when the
 * colour falls outside sRGB it bisects chroma down until it fits. colorSchemeFromSeed derives
 * palettes from the seed's hue and reads each role from a palette at a fixed tone.
 */
#include "color_scheme.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// D65 white point, as in sRGB.
constexpr double whiteX = 0.95047;
constexpr double whiteY = 1.0;
constexpr double whiteZ = 1.08883;

// Decodes an sRGB channel to linear light. gammaOf is its inverse, and gammaOf's break at
// 0.0031308 is this break of 0.04045 divided by 12.92.
double linearOf(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double gammaOf(double linear)
{
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

// Lab's f is the cube root above e = 216/24389 ≈ 0.008856 and a straight line below it, so very
// dark colours keep a finite, invertible slope.
double labF(double t)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double k = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (k * t + 16.0) / 116.0;
}

double labFInverse(double f)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double k = 24389.0 / 27.0;
    const double cube = f * f * f;
    return cube > e ? cube : (116.0 * f - 16.0) / k;
}

struct Rgb {
    double r, g, b; // linear, may fall outside [0, 1]
};

// Goes from LCh to Lab (a = C cos h, b = C sin h), then to XYZ against the D65 white, then to
// linear sRGB. The result is left unclamped so inGamut can see any overshoot.
Rgb linearRgbOf(double lightness, double chroma, double hue)
{
    const double radians = hue * std::numbers::pi / 180.0;
    const double a = chroma * std::cos(radians);
    const double b = chroma * std::sin(radians);
    const double fy = (lightness + 16.0) / 116.0;
    const double x = whiteX * labFInverse(fy + a / 500.0);
    const double y = whiteY * labFInverse(fy);
    const double z = whiteZ * labFInverse(fy - b / 200.0);
    return {3.2404542 * x - 1.5371385 * y - 0.4985314 * z, -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
            0.0556434 * x - 0.2040259 * y + 1.0572252 * z};
}

// The 1e-4 slack keeps rounding from rejecting colours that lie exactly on the gamut edge.
bool inGamut(const Rgb &rgb)
{
    constexpr double slack = 1e-4;
    return rgb.r >= -slack && rgb.r <= 1 + slack && rgb.g >= -slack && rgb.g <= 1 + slack &&
           rgb.b >= -slack && rgb.b <= 1 + slack;
}

QColor colorOf(const Rgb &rgb)
{
    // Clamps into range before encoding, then again after it so float rounding stays within [0,
    // 1].
    auto channel = [](double linear) { return std::clamp(gammaOf(std::clamp(linear, 0.0, 1.0)), 0.0, 1.0); };
    return QColor::fromRgbF(float(channel(rgb.r)), float(channel(rgb.g)), float(channel(rgb.b)));
}

struct Palette {
    double hue;
    double chroma;
    QColor tone(double t) const { return TonalPalette::colorAt(hue, chroma, t); }
};

} // namespace

namespace TonalPalette {

Lch lchOf(const QColor &color)
{
    const double r = linearOf(color.redF());
    const double g = linearOf(color.greenF());
    const double b = linearOf(color.blueF());
    const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    const double fx = labF(x / whiteX);
    const double fy = labF(y / whiteY);
    const double fz = labF(z / whiteZ);
    const double labA = 500.0 * (fx - fy);
    const double labB = 200.0 * (fy - fz);
    double hue = std::atan2(labB, labA) * 180.0 / std::numbers::pi;
    if (hue < 0)
        hue += 360.0;
    // L* = 116 fy - 16: white has fy = 1, giving 100, and black has fy = 16/116, giving 0.
    return {116.0 * fy - 16.0, std::hypot(labA, labB), hue};
}

QColor colorAt(double hue, double chroma, double tone)
{
    // Out-of-range tones are clamped, and tones 0 and 100 return pure black and white with no
    // chroma.
    tone = std::clamp(tone, 0.0, 100.0);
    if (tone <= 0.0)
        return QColor(Qt::black);
    if (tone >= 100.0)
        return QColor(Qt::white);
    const Rgb full = linearRgbOf(tone, chroma, hue);
    if (inGamut(full))
        return colorOf(full);
    // low holds the last chroma found in gamut, or 0 if none is found. Thirty halvings leave an
    // interval of chroma / 2^30, about 4.5e-8 for a chroma of 48.
    double low = 0.0;
    double high = chroma;
    for (int step = 0; step < 30; ++step) {
        const double middle = (low + high) / 2.0;
        if (inGamut(linearRgbOf(tone, middle, hue)))
            low = middle;
        else
            high = middle;
    }
    return colorOf(linearRgbOf(tone, low, hue));
}

} // namespace TonalPalette

ColorScheme colorSchemeFromSeed(const QColor &seed, bool dark)
{
    const TonalPalette::Lch source = TonalPalette::lchOf(seed);
    // The floor of 48 means a greyish seed still gives a colourful primary, while a seed of chroma
    // 60 keeps 60.
    const Palette primary{source.hue, std::max(source.chroma, 48.0)};
    const Palette secondary{source.hue, 16.0};
    // fmod wraps the hue, so a seed hue of 330 puts tertiary at 30.
    const Palette tertiary{std::fmod(source.hue + 60.0, 360.0), 24.0};
    const Palette neutral{source.hue, 4.0};
    const Palette neutralVariant{source.hue, 8.0};
    const Palette error{30.0, 84.0}; // a red that reads as an error on both backgrounds

    // Role → tone; light and dark mirror each other around the middle tones.
    ColorScheme scheme;
    // Each role stays far from its on-role in L*: the light primary is 40 under an onPrimary of
    // 100, and the dark primary is 80 over an onPrimary of 20.
    if (!dark) {
        scheme.primary = primary.tone(40);
        scheme.onPrimary = primary.tone(100);
        scheme.primaryContainer = primary.tone(90);
        scheme.onPrimaryContainer = primary.tone(10);
        scheme.secondary = secondary.tone(40);
        scheme.onSecondary = secondary.tone(100);
        scheme.secondaryContainer = secondary.tone(90);
        scheme.onSecondaryContainer = secondary.tone(10);
        scheme.tertiary = tertiary.tone(40);
        scheme.onTertiary = tertiary.tone(100);
        scheme.error = error.tone(40);
        scheme.onError = error.tone(100);
        scheme.errorContainer = error.tone(90);
        scheme.onErrorContainer = error.tone(10);
        scheme.background = neutral.tone(99);
        scheme.onBackground = neutral.tone(10);
        scheme.surface = neutral.tone(99);
        scheme.onSurface = neutral.tone(10);
        scheme.surfaceVariant = neutralVariant.tone(90);
        scheme.onSurfaceVariant = neutralVariant.tone(30);
        scheme.outline = neutralVariant.tone(50);
        scheme.outlineVariant = neutralVariant.tone(80);
        scheme.inverseSurface = neutral.tone(20);
        scheme.onInverseSurface = neutral.tone(95);
    } else {
        scheme.primary = primary.tone(80);
        scheme.onPrimary = primary.tone(20);
        scheme.primaryContainer = primary.tone(30);
        scheme.onPrimaryContainer = primary.tone(90);
        scheme.secondary = secondary.tone(80);
        scheme.onSecondary = secondary.tone(20);
        scheme.secondaryContainer = secondary.tone(30);
        scheme.onSecondaryContainer = secondary.tone(90);
        scheme.tertiary = tertiary.tone(80);
        scheme.onTertiary = tertiary.tone(20);
        scheme.error = error.tone(80);
        scheme.onError = error.tone(20);
        scheme.errorContainer = error.tone(30);
        scheme.onErrorContainer = error.tone(90);
        scheme.background = neutral.tone(10);
        scheme.onBackground = neutral.tone(90);
        scheme.surface = neutral.tone(10);
        scheme.onSurface = neutral.tone(90);
        scheme.surfaceVariant = neutralVariant.tone(30);
        scheme.onSurfaceVariant = neutralVariant.tone(80);
        scheme.outline = neutralVariant.tone(60);
        scheme.outlineVariant = neutralVariant.tone(30);
        scheme.inverseSurface = neutral.tone(90);
        scheme.onInverseSurface = neutral.tone(20);
    }
    return scheme;
}
