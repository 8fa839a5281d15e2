/*
 * Owns the current SettingsState and the paths that change it: each update copies the state with
 * one field changed, publishes it with setState, then awaits the service's save. Hotkey, language
 * and model changes first pass SettingsService::validateSettings and are dropped with a warning
 * when invalid; theme and hotkey modes are checked against fixed names; the other updates are
 * taken as given. loadSettings replaces the state from storage, and resetToDefaults clears storage
 * and publishes a default record.
 */
#include "settings_notifier.h"

#include "shared/utils/app_logger.h"

#include <algorithm>
#include <cmath>

// Starts from a default record so listeners have a state before loadSettings completes.
SettingsNotifier::SettingsNotifier(std::shared_ptr<SettingsService> service)
    : StateNotifier<SettingsState>(SettingsState{})
    , m_service(std::move(service))
{}

QCoro::Task<> SettingsNotifier::loadSettings()
{
    try {
        SettingsState loaded = co_await m_service->loadSettings();
        // When mounted() reports false after the await, the loaded record is dropped instead of
        // published.
        if (!mounted())
            co_return;
        setState(std::move(loaded));
        AppLogger::info(QStringLiteral("Settings loaded"));
    } catch (const std::exception &error) {
        // A failed load only logs; the state keeps what it held, the defaults on a first load.
        AppLogger::error(QStringLiteral("Failed to load settings"), error);
    }
}

QCoro::Task<> SettingsNotifier::_publishAndSave(SettingsState next)
{
    // Published first: listeners react before the write completes. A failed
    // write is logged by the service and not rolled back.
    setState(next);
    // Completes only when the save does, so each caller's log line comes after the write attempt.
    co_await m_service->saveSettings(std::move(next));
}

QCoro::Task<bool> SettingsNotifier::_updateValidated(SettingsState candidate, QString refusal)
{
    const SettingsValidation validation = SettingsService::validateSettings(candidate);
    // Nothing is published or saved on failure; the warning is the refusal prefix followed by the
    // comma-joined errors, and false tells the caller to skip its log line.
    if (!validation.isValid) {
        AppLogger::warning(refusal + validation.errors.join(QStringLiteral(", ")));
        co_return false;
    }
    co_await _publishAndSave(std::move(candidate));
    co_return true;
}

QCoro::Task<> SettingsNotifier::updateHotkey(QString hotkey)
{
    // The lambda captures hotkey by reference, which is safe here because copyWith runs it before
    // returning.
    const SettingsState candidate = state().copyWith([&](SettingsState &s) { s.hotkey = hotkey; });
    if (co_await _updateValidated(candidate, QStringLiteral("Invalid hotkey: ")))
        AppLogger::info(QStringLiteral("Hotkey updated to: ") + hotkey);
}

QCoro::Task<> SettingsNotifier::updateThemeMode(QString mode)
{
    // Only these three names are accepted; anything else is logged and leaves the state untouched.
    const QStringList modes{QStringLiteral("system"), QStringLiteral("light"), QStringLiteral("dark")};
    if (!modes.contains(mode)) {
        AppLogger::warning(QStringLiteral("Invalid theme mode: ") + mode);
        co_return;
    }
    co_await _publishAndSave(state().copyWith([&](SettingsState &s) { s.themeMode = mode; }));
    AppLogger::info(QStringLiteral("Theme mode updated to: ") + mode);
}

QCoro::Task<> SettingsNotifier::updateHotkeyMode(QString mode)
{
    // Exactly "toggle" or "hold" are accepted, so every stored mode written here is one
    // isHoldToTalk can tell apart.
    if (mode != QLatin1String(SettingsState::hotkeyModeToggle) &&
        mode != QLatin1String(SettingsState::hotkeyModeHold)) {
        AppLogger::warning(QStringLiteral("Invalid hotkey mode: ") + mode);
        co_return;
    }
    co_await _publishAndSave(state().copyWith([&](SettingsState &s) { s.hotkeyMode = mode; }));
    AppLogger::info(QStringLiteral("Hotkey mode updated to: ") + mode);
}

QCoro::Task<> SettingsNotifier::updatePlayDictationSounds(bool play)
{
    co_await _publishAndSave(state().copyWith([&](SettingsState &s) { s.playDictationSounds = play; }));
    AppLogger::info(QStringLiteral("Dictation sounds: ") +
                    (play ? QStringLiteral("on") : QStringLiteral("off")));
}

QCoro::Task<> SettingsNotifier::updateAutoStartOnLogin(bool start)
{
    co_await _publishAndSave(state().copyWith([&](SettingsState &s) { s.autoStartOnLogin = start; }));
    AppLogger::info(QStringLiteral("Start at login: ") +
                    (start ? QStringLiteral("on") : QStringLiteral("off")));
}

QCoro::Task<> SettingsNotifier::updateLanguage(QString language)
{
    const SettingsState candidate =
        state().copyWith([&](SettingsState &s) { s.selectedLanguage = language; });
    if (co_await _updateValidated(candidate, QStringLiteral("Invalid language: ")))
        AppLogger::info(QStringLiteral("Language updated to: ") + language);
}

QCoro::Task<> SettingsNotifier::updateModel(QString model)
{
    const SettingsState candidate = state().copyWith([&](SettingsState &s) { s.selectedModel = model; });
    if (co_await _updateValidated(candidate, QStringLiteral("Invalid model: ")))
        AppLogger::info(QStringLiteral("Model updated to: ") + model);
}

QCoro::Task<> SettingsNotifier::updateMicrophone(std::optional<QString> id, QString name)
{
    co_await _publishAndSave(state().copyWith([&](SettingsState &s) {
        // Id and name are stored together as given, with a none id meaning the system default
        // device.
        s.selectedMicrophoneId = id;
        s.selectedMicrophoneName = name;
    }));
    AppLogger::info(QStringLiteral("Microphone updated to: ") + name);
}

QCoro::Task<> SettingsNotifier::updateMicrophoneSettings(bool autoIncreaseVolume)
{
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    AppLogger::debug(QStringLiteral("updateMicrophoneSettings called with: autoIncreaseVolume=") +
                     flag(autoIncreaseVolume));
    AppLogger::debug(QStringLiteral("Current state BEFORE update: autoIncreaseVolume=") +
                     flag(state().autoIncreaseVolume));
    // The debug lines around this copy log the flag as requested, as held before, and as in the
    // new record.
    const SettingsState next =
        state().copyWith([&](SettingsState &s) { s.autoIncreaseVolume = autoIncreaseVolume; });
    AppLogger::debug(QStringLiteral("State AFTER copyWith: autoIncreaseVolume=") +
                     flag(next.autoIncreaseVolume));
    co_await _publishAndSave(next);
    AppLogger::info(QStringLiteral("Microphone settings updated: autoIncreaseVolume=") +
                    flag(autoIncreaseVolume));
}

QCoro::Task<> SettingsNotifier::updateVoiceDetectionSensitivity(double value)
{
    // NaN is no sensitivity at all: keep the current one rather than store it.
    const double clamped =
        std::isnan(value) ? state().voiceDetectionSensitivity : std::clamp(value, 0.0, 1.0);
    // E.g. 1.7 is stored as 1.0, -0.2 as 0.0 and NaN keeps the current value; the log line shows
    // the value as passed in, not the stored one.
    co_await _publishAndSave(
        state().copyWith([&](SettingsState &s) { s.voiceDetectionSensitivity = clamped; }));
    AppLogger::info(QStringLiteral("Voice detection sensitivity updated to: ") + formatReal(value));
}

QCoro::Task<> SettingsNotifier::updateFitEncoderToAudio(bool fit)
{
    co_await _publishAndSave(state().copyWith([&](SettingsState &s) { s.fitEncoderToAudio = fit; }));
    AppLogger::info(QStringLiteral("Encoder sized to each dictation: ") +
                    (fit ? QStringLiteral("on") : QStringLiteral("off")));
}

QCoro::Task<> SettingsNotifier::updateDomain(QString domainId)
{
    // Domain ids are stored without any check.
    co_await _publishAndSave(state().copyWith([&](SettingsState &s) { s.selectedDomain = domainId; }));
    AppLogger::info(QStringLiteral("Domain updated to: ") + domainId);
}

QCoro::Task<> SettingsNotifier::updateAddSpaceAfterDictation(bool enabled)
{
    co_await _publishAndSave(state().copyWith([&](SettingsState &s) { s.addSpaceAfterDictation = enabled; }));
    AppLogger::info(QStringLiteral("Space after each dictation: ") +
                    (enabled ? QStringLiteral("on") : QStringLiteral("off")));
}

QCoro::Task<> SettingsNotifier::resetToDefaults()
{
    // Not written back: the next load in either window finds nothing stored
    // and takes the system's language again.
    co_await m_service->clearSettings();
    // Published only after the clear completes; from here on state() holds the defaults that
    // resetSettingsAndNotify compares the old hotkey against.
    setState(SettingsState{});
    AppLogger::info(QStringLiteral("Settings reset to defaults"));
}
