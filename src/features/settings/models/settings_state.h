#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// Which transcripts are also saved as files.
enum class AutoSaveMode { none, longOnly, all };

// "AutoSaveMode.none" and so on.
QString autoSaveModeToString(AutoSaveMode mode);

// Every user setting of the application, as one immutable record. Changes are
// made on a copy (copyWith) and published as a new record. Stored as one JSON
// object under the preferences key "app_settings", keys in declaration order.
struct SettingsState {
    QString hotkey = QStringLiteral("option+space");
    std::optional<QString> selectedMicrophoneId; // none: the system's default device
    QString selectedMicrophoneName = QStringLiteral("default");
    QString selectedModel = QStringLiteral("base");
    QString selectedLanguage = QStringLiteral("auto");
    QString selectedDomain = QStringLiteral("general");
    QString customPrompt;
    bool enableDomainCorrections = true;
    bool autoDetectDomain = false;
    bool showRecordingIndicator = true;
    bool autoStartOnLogin = true;
    QString themeMode = QStringLiteral("system");
    double voiceDetectionSensitivity = 0.5;
    double baseTemperature = 0.0;
    int maxHallucinationRetries = 3;
    double temperatureIncrement = 0.2;
    bool suppressNonSpeechTokens = true;
    // A dictation's encoder runs over the dictation's own length (and a
    // margin) instead of whisper.cpp's full 30-second window. Off by default:
    // the released models are trained on the full window, and their accuracy
    // with a shorter one is not known.
    bool fitEncoderToAudio = false;
    bool autoIncreaseVolume = true;
    QString transcriptionsDirectory;
    AutoSaveMode autoSaveMode = AutoSaveMode::all;
    QString recordingAudioDirectory;
    QString appVersion = QStringLiteral("0.1.0");
    // One space after each pasted dictation, so that the next one does not
    // stick to it. Absent from records stored before it existed: on.
    bool addSpaceAfterDictation = true;
    // What the hotkey does: "toggle" (a press starts, the next stops) or
    // "hold" (held down it records, released it stops); any other value is toggle.
    QString hotkeyMode = QString::fromLatin1(hotkeyModeToggle);
    // A short sound as a dictation starts and as it stops.
    bool playDictationSounds = false;

    static constexpr char hotkeyModeToggle[] = "toggle";
    static constexpr char hotkeyModeHold[] = "hold";
    bool isHoldToTalk() const { return hotkeyMode == QLatin1String(hotkeyModeHold); }

    bool operator==(const SettingsState &) const = default;

    // A copy with the changes `change` makes to it; an optional field can be
    // set to none.
    template <typename Change>
    SettingsState copyWith(Change &&change) const
    {
        SettingsState copy = *this;
        change(copy);
        return copy;
    }

    // "SettingsState(hotkey: option+space, selectedMicrophoneId: null, ...)".
    QString toString() const;

    // The stored JSON text: the keys in declaration order, reals always with
    // a fraction ("0.0", not "0"), none as null.
    QString toJson() const;

    // Missing or null keys take their defaults; unknown keys are ignored. A
    // value of the wrong type or an unknown autoSaveMode throws AppException.
    static SettingsState fromJson(const QJsonObject &json);
};

size_t qHash(const SettingsState &settings, size_t seed = 0);

// Hands the recogniser its retry parameters.
struct TranscriptionQualitySettings {
    double baseTemperature = 0.0;
    int maxHallucinationRetries = 3;
    double temperatureIncrement = 0.2;

    bool operator==(const TranscriptionQualitySettings &) const = default;
    static TranscriptionQualitySettings fromSettingsState(const SettingsState &settings);
};

// Hands the recorder its input processing and its input.
struct AudioProcessingSettings {
    bool autoIncreaseVolume = true;
    // The chosen input device; none for the system's default.
    std::optional<QString> inputDeviceId{};

    bool operator==(const AudioProcessingSettings &) const = default;
    // "default" (the settings' name for the system default) counts as none.
    static AudioProcessingSettings fromSettingsState(const SettingsState &settings);
};

struct SettingsValidation {
    bool isValid = true;
    QStringList errors;
    QStringList warnings;

    bool operator==(const SettingsValidation &) const = default;
    // "SettingsValidation(isValid: true, errors: [], warnings: [])".
    QString toString() const;
};

// Shortest text that reads back as the same double, always with a fraction:
// 0.5, 0.0, 1.0, 0.045000000000000005.
QString formatReal(double value);
