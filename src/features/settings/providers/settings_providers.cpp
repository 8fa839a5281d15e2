/*
 * Wires the settings service and notifier into the provider registry and derives two read-only
 * values from the notifier's state: the current hotkey and the validation of the whole record.
 */
#include "settings_providers.h"

#include "shared/providers/app_providers.h"

#include <QTimer>

const Provider<std::shared_ptr<SettingsService>> settingsServiceProvider{
    "settingsServiceProvider",
    [](Ref &ref) { return std::make_shared<SettingsService>(ref.read(sharedPreferencesProvider)); }};

const NotifierProvider<SettingsNotifier> settingsNotifierProvider{
    "settingsNotifierProvider", [](Ref &ref) {
        auto holder = std::make_shared<SettingsNotifier>(ref.watch(settingsServiceProvider));
        // Loading starts on the next turn, so that readers see the defaults
        // first and the stored record once it is in.
        QTimer::singleShot(0, [weak = std::weak_ptr<SettingsNotifier>(holder)] {
            if (auto settings = weak.lock())
                settings->loadSettings();
        });
        return holder;
    }};

const Provider<QString> currentHotkeyProvider{
    "currentHotkeyProvider", [](Ref &ref) { return ref.watch(settingsNotifierProvider).hotkey; }};

const Provider<SettingsValidation> settingsValidationProvider{"settingsValidationProvider", [](Ref &ref) {
                                                                  // Watched only so that this value depends on the
                                                                  // service provider; validateSettings is static and
                                                                  // needs no service instance.
                                                                  ref.watch(settingsServiceProvider);
                                                                  return SettingsService::validateSettings(
                                                                      ref.watch(settingsNotifierProvider));
                                                              }};
