/*
 * Derives the theme mode from the watched settings' themeMode string.
 */
#include "theme_providers.h"

#include "features/settings/providers/settings_providers.h"

const Provider<ThemeMode> themeModeProvider{
    "themeModeProvider",
    [](Ref &ref) { return themeModeFrom(ref.watch(settingsNotifierProvider).themeMode); }};
