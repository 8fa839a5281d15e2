#pragma once

#include "shared/registry/registry.h"
#include "shared/theme/app_theme.h"

// The theme mode of the current settings; recomputed on every settings change.
extern const Provider<ThemeMode> themeModeProvider;
