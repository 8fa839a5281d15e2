/*
 * Maps the stored theme setting to a mode, and builds the light and dark schemes from the shared
 * seed colour, each once on its first call.
 */
#include "app_theme.h"

ThemeMode themeModeFrom(const QString &setting)
{
    if (setting == QLatin1String("light"))
        return ThemeMode::light;
    if (setting == QLatin1String("dark"))
        return ThemeMode::dark;
    return ThemeMode::system;
}

namespace AppTheme {

const ColorScheme &light()
{
    static const ColorScheme scheme = colorSchemeFromSeed(seed, false);
    return scheme;
}

const ColorScheme &dark()
{
    static const ColorScheme scheme = colorSchemeFromSeed(seed, true);
    return scheme;
}

} // namespace AppTheme
