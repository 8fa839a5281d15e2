#pragma once

#include "features/settings/controllers/hotkey_capture_controller.h"
#include "features/settings/controllers/settings_page_base.h"

#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>

// The Additional page: the keyboard shortcut, the voice detection slider and
// the theme choice.
class AdditionalPageViewModel : public SettingsPageBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings window")
    Q_PROPERTY(HotkeyCaptureController *hotkeyCapture READ hotkeyCapture CONSTANT)
    Q_PROPERTY(double sensitivity READ sensitivity NOTIFY changed)
    // "30%": the sensitivity times 100, rounded.
    Q_PROPERTY(QString sensitivityText READ sensitivityText NOTIFY changed)
    Q_PROPERTY(QString themeMode READ themeMode NOTIFY changed)

public:
    explicit AdditionalPageViewModel(Registry &registry, QObject *parent = nullptr);

    HotkeyCaptureController *hotkeyCapture() const { return m_hotkeyCapture.get(); }
    double sensitivity() const { return settings().voiceDetectionSensitivity; }
    QString sensitivityText() const { return percentText(sensitivity()); }
    QString themeMode() const { return settings().themeMode; }

    static QString percentText(double value);

    // Each step reached while dragging is stored and announced.
    Q_INVOKABLE void setSensitivity(double value);
    Q_INVOKABLE void chooseTheme(const QString &mode);

private:
    // Stores the captured hotkey, then tells the main window, which
    // registers it at once.
    QCoro::Task<> _saveHotkey(QString hotkey);

    std::unique_ptr<HotkeyCaptureController> m_hotkeyCapture;
};
