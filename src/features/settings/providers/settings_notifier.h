#pragma once

#include "features/settings/models/settings_state.h"
#include "features/settings/services/settings_service.h"
#include "shared/registry/state_notifier.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// The live settings of one window. Each update publishes the new record
// first, then stores it; updates never fail towards the caller. Listeners are
// told only when the record changed by value.
class SettingsNotifier : public StateNotifier<SettingsState> {
public:
    explicit SettingsNotifier(std::shared_ptr<SettingsService> service);

    QCoro::Task<> loadSettings();
    QCoro::Task<> updateHotkey(QString hotkey);
    QCoro::Task<> updateThemeMode(QString mode);
    QCoro::Task<> updateLanguage(QString language);
    QCoro::Task<> updateModel(QString model);
    QCoro::Task<> updateMicrophone(std::optional<QString> id, QString name);
    QCoro::Task<> updateMicrophoneSettings(bool autoIncreaseVolume);
    QCoro::Task<> updateVoiceDetectionSensitivity(double value);
    QCoro::Task<> updateDomain(QString domainId);
    QCoro::Task<> updateFitEncoderToAudio(bool fit);
    QCoro::Task<> updateAddSpaceAfterDictation(bool enabled);
    // "toggle" or "hold"; anything else is refused.
    QCoro::Task<> updateHotkeyMode(QString mode);
    QCoro::Task<> updatePlayDictationSounds(bool play);
    QCoro::Task<> updateAutoStartOnLogin(bool start);
    QCoro::Task<> resetToDefaults();

protected:
    bool updateShouldNotify(const SettingsState &previous, const SettingsState &next) override
    {
        return previous != next;
    }

private:
    // Publishes and stores `candidate` when the whole record validates; else
    // logs `refusal` followed by the errors and changes nothing.
    QCoro::Task<bool> _updateValidated(SettingsState candidate, QString refusal);
    QCoro::Task<> _publishAndSave(SettingsState next);

    std::shared_ptr<SettingsService> m_service;
};
