#pragma once

#include "features/settings/models/settings_state.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QSettings>

#include <memory>

// Stores the settings record as JSON under "app_settings" in the preferences
// store shared by both windows, loads it (migrating older layouts) and checks it.
class SettingsService {
public:
    static constexpr auto preferencesKey = "app_settings";

    explicit SettingsService(std::shared_ptr<QSettings> preferences);

    // Never fails: any problem gives the defaults (language "auto") and a log
    // entry. With nothing stored, the defaults take the system's language.
    QCoro::Task<SettingsState> loadSettings();
    // False (logged) when the store did not take the write.
    QCoro::Task<bool> saveSettings(SettingsState settings);
    QCoro::Task<bool> clearSettings();

    static SettingsValidation validateSettings(const SettingsState &settings);

    // Replaces the voice-detection keys of older versions.
    static QJsonObject migrate(const QJsonObject &stored);

private:
    SettingsState _load();
    bool _commit(const char *what);

    std::shared_ptr<QSettings> m_preferences;
};
