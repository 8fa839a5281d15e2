#pragma once

#include "shared/registry/registry.h"
#include "shared/utils/app_config.h"

#include <QSettings>

#include <memory>

// The preferences store: one QSettings file shared on disk by both windows.
// Each window's registry is given its already loaded store as an override;
// building this entry unoverridden fails.
extern const Provider<std::shared_ptr<QSettings>> sharedPreferencesProvider;

// The process-wide AppConfig.
extern const Provider<AppConfig *> appConfigProvider;

// False in the main window; the settings window's registry overrides it with true.
extern const Provider<bool> isSecondaryWindowProvider;

// Opens the preferences store ("~/.config/Quillet/Quillet.ini").
std::shared_ptr<QSettings> loadPreferences();
