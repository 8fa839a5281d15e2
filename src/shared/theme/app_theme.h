#pragma once

#include "shared/theme/color_scheme.h"

#include <QColor>
#include <QString>

// The application's one light and one dark theme: Material schemes from one
// seed colour. Every screen takes its colours from the scheme.
namespace AppTheme {
inline const QColor seed{0x21, 0x96, 0xF3}; // Material blue

// Built once from the seed.
const ColorScheme &light();
const ColorScheme &dark();
} // namespace AppTheme

enum class ThemeMode { system, light, dark };

// "light" and "dark" select a fixed theme; anything else, even "Dark",
// follows the desktop.
ThemeMode themeModeFrom(const QString &setting);
