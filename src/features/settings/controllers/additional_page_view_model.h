#pragma once

#include "core/window/autostart_entry.h"
#include "features/settings/controllers/hotkey_capture_controller.h"
#include "features/settings/controllers/settings_page_base.h"

#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>

// The Additional page: the keyboard shortcut and how it works (toggle or hold
// to talk, sounds), the space after each dictation, the voice detection
// slider, the theme choice, the encoder sized to each dictation and starting
// at login.
class AdditionalPageViewModel : public SettingsPageBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings window")
    Q_PROPERTY(HotkeyCaptureController *hotkeyCapture READ hotkeyCapture CONSTANT)
    Q_PROPERTY(double sensitivity READ sensitivity NOTIFY changed)
    // "30%": the sensitivity times 100, rounded.
    Q_PROPERTY(QString sensitivityText READ sensitivityText NOTIFY changed)
    Q_PROPERTY(QString themeMode READ themeMode NOTIFY changed)
    // Dictations run the encoder over their own length only.
    Q_PROPERTY(bool fitEncoderToAudio READ fitEncoderToAudio NOTIFY changed)
    Q_PROPERTY(bool addSpaceAfterDictation READ addSpaceAfterDictation NOTIFY changed)
    Q_PROPERTY(bool holdToTalk READ holdToTalk NOTIFY changed)
    Q_PROPERTY(bool playDictationSounds READ playDictationSounds NOTIFY changed)
    // Whether the autostart entry is there; why it could not be changed.
    Q_PROPERTY(bool startAtLogin READ startAtLogin NOTIFY startAtLoginChanged)
    Q_PROPERTY(QString startAtLoginProblem READ startAtLoginProblem NOTIFY startAtLoginChanged)

public:
    explicit AdditionalPageViewModel(Registry &registry, QObject *parent = nullptr);

    HotkeyCaptureController *hotkeyCapture() const { return m_hotkeyCapture.get(); }
    double sensitivity() const { return settings().voiceDetectionSensitivity; }
    QString sensitivityText() const { return percentText(sensitivity()); }
    QString themeMode() const { return settings().themeMode; }
    bool fitEncoderToAudio() const { return settings().fitEncoderToAudio; }
    bool addSpaceAfterDictation() const { return settings().addSpaceAfterDictation; }
    bool holdToTalk() const { return settings().isHoldToTalk(); }
    bool playDictationSounds() const { return settings().playDictationSounds; }
    bool startAtLogin() const { return AutostartEntry::isEnabled(); }
    QString startAtLoginProblem() const { return m_startAtLoginProblem; }

    static QString percentText(double value);

    // Each step reached while dragging is stored and announced.
    Q_INVOKABLE void setSensitivity(double value);
    Q_INVOKABLE void chooseTheme(const QString &mode);
    Q_INVOKABLE void setFitEncoderToAudio(bool fit);
    Q_INVOKABLE void setAddSpaceAfterDictation(bool enabled);
    Q_INVOKABLE void setHoldToTalk(bool hold);
    Q_INVOKABLE void setPlayDictationSounds(bool play);
    // Writes or removes the autostart entry for this program.
    Q_INVOKABLE void setStartAtLogin(bool start);

signals:
    void startAtLoginChanged();

private:
    // Stores the captured hotkey, then tells the main window, which
    // registers it at once.
    QCoro::Task<> _saveHotkey(QString hotkey);

    std::unique_ptr<HotkeyCaptureController> m_hotkeyCapture;
    QString m_startAtLoginProblem;
};
