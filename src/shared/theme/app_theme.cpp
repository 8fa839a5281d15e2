#include "app_theme.h"

ThemeMode themeModeFrom(const QString &setting)
{
    if (setting == QLatin1String("light"))
        return ThemeMode::light;
    if (setting == QLatin1String("dark"))
        return ThemeMode::dark;
    return ThemeMode::system;
}
