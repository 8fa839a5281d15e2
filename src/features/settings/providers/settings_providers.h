#pragma once

#include "features/settings/providers/settings_notifier.h"
#include "features/settings/services/settings_service.h"
#include "shared/registry/registry.h"

extern const Provider<std::shared_ptr<SettingsService>> settingsServiceProvider;
// Starts with the defaults, then loads the stored settings without waiting.
extern const NotifierProvider<SettingsNotifier> settingsNotifierProvider;
extern const Provider<QString> currentHotkeyProvider;
extern const Provider<SettingsValidation> settingsValidationProvider;
