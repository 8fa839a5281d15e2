#pragma once

#include <QColor>

// The colour roles every screen draws with, one set for light and one for dark.
struct ColorScheme {
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondary;
    QColor onSecondary;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor tertiary;
    QColor onTertiary;
    QColor error;
    QColor onError;
    QColor errorContainer;
    QColor onErrorContainer;
    QColor background;
    QColor onBackground;
    QColor surface;
    QColor onSurface;
    QColor surfaceVariant;
    QColor onSurfaceVariant;
    QColor outline;
    QColor outlineVariant;
    QColor inverseSurface;
    QColor onInverseSurface;

    bool operator==(const ColorScheme &) const = default;
};

// Tonal palettes: one hue and chroma, any tone from 0 (black) to 100 (white).
//
// The method: the seed is taken into CIE LCh(ab) (D65). A palette keeps a hue
// and a chroma; its tone is CIE L*, so equal tones have equal lightness across
// palettes, which is what keeps text on its container readable. A colour that
// falls outside sRGB keeps its hue and tone and loses chroma (bisection) until
// it fits. The palette chromas and the role-to-tone table are those of the
// usual Material tonal-spot scheme; LCh chroma stands in for CAM16 chroma,
// which is close enough for the blues and reds used here.
namespace TonalPalette {

struct Lch {
    double lightness = 0;
    double chroma = 0;
    double hue = 0; // degrees
};

Lch lchOf(const QColor &color);
// The most colourful sRGB colour with this hue and chroma at this tone.
QColor colorAt(double hue, double chroma, double tone);

} // namespace TonalPalette

// The scheme from a seed: primary in the seed's hue (chroma at least 48),
// secondary the same hue muted (16), tertiary 60° further (24), neutrals
// nearly grey (4 and 8), error a fixed red.
ColorScheme colorSchemeFromSeed(const QColor &seed, bool dark);
