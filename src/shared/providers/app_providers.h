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

// Opens the preferences store ("~/.config/Quillet/Quillet.ini"). A file that
// cannot be parsed is copied aside (see below) and the store starts empty.
std::shared_ptr<QSettings> loadPreferences();

// Copies an unreadable preferences file to "<file>.unreadable-<time>" before
// anything overwrites it, and logs a warning. Returns the copy's path, or an
// empty text when it could not be made.
QString keepUnreadablePreferences(const QString &fileName);
