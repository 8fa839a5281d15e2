#pragma once

#include "core/audio/audio_input_devices.h"
#include "features/settings/controllers/settings_page_base.h"

#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

// The Audio page: the input device drop-down over the sound server's real
// inputs ("Default Microphone" first) and the switch that raises quiet input.
class AudioPageViewModel : public SettingsPageBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings window")
    // Each {value, label}: "default" / "Default Microphone", then each input
    // by id with its description.
    Q_PROPERTY(QVariantList devices READ devices NOTIFY devicesChanged)
    // The value shown: the stored device, or "default" when none is stored
    // or the stored one is not connected.
    Q_PROPERTY(QString currentDevice READ currentDevice NOTIFY devicesChanged)
    // Says that the stored device is not connected; empty otherwise.
    Q_PROPERTY(QString missingDeviceNote READ missingDeviceNote NOTIFY devicesChanged)
    Q_PROPERTY(bool autoIncreaseVolume READ autoIncreaseVolume NOTIFY changed)

public:
    static constexpr char defaultValue[] = "default";
    static constexpr char defaultLabel[] = "Default Microphone";

    // Lists the inputs at once.
    explicit AudioPageViewModel(Registry &registry, QObject *parent = nullptr);

    QVariantList devices() const;
    QString currentDevice() const;
    QString missingDeviceNote() const;
    bool autoIncreaseVolume() const { return settings().autoIncreaseVolume; }

    Q_INVOKABLE void chooseDevice(const QString &value);
    Q_INVOKABLE void setAutoIncreaseVolume(bool value);
    // Lists the inputs again (the drop-down opens with a fresh list).
    Q_INVOKABLE void refreshDevices();

    // Whether the last listing has finished.
    bool listed() const { return m_listed; }

signals:
    void devicesChanged();

private:
    // The stored device when one other than the default is stored.
    std::optional<QString> _storedDevice() const;
    bool _isListed(const QString &id) const;

    QList<AudioInputDevice> m_devices;
    bool m_listed = false;
};
