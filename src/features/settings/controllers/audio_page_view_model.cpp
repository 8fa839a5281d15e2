/*
 * Keeps the Audio page's list of inputs and the stored microphone choice in step. refreshDevices
 * reads the device lister from the registry and fills m_devices in a coroutine, and the getters
 * merge that list with the stored settings. The stored id is shown as chosen until a finished
 * listing shows it absent. chooseDevice and setAutoIncreaseVolume send choices back through the
 * settings holder.
 */
#include "audio_page_view_model.h"

#include "core/audio/recorder_providers.h"
#include "shared/utils/app_logger.h"

#include <algorithm>

AudioPageViewModel::AudioPageViewModel(Registry &registry, QObject *parent)
    : SettingsPageBase(registry, parent)
{
    // Every settings change also re-announces the device properties, since currentDevice and
    // missingDeviceNote read the stored choice.
    connect(this, &SettingsPageBase::changed, this, &AudioPageViewModel::devicesChanged);
    refreshDevices();
}

void AudioPageViewModel::refreshDevices()
{
    std::shared_ptr<AudioInputDevices> inputs;
    try {
        // A failed read is logged and returns early, leaving the previous list and m_listed as
        // they were.
        inputs = registry().read(audioInputDevicesProvider);
    } catch (const std::exception &error) {
        AppLogger::warning(QStringLiteral("No input device list"), error);
        return;
    }
    // self is a raw pointer, so the flag from alive() is checked after the wait before self is
    // touched.
    [](AudioPageViewModel *self, std::shared_ptr<bool> alive,
       std::shared_ptr<AudioInputDevices> inputs) -> QCoro::Task<> {
        QCoro::Task<QList<AudioInputDevice>> listing = inputs->listInputDevices();
        QList<AudioInputDevice> devices = co_await listing;
        if (!*alive)
            co_return;
        // Each listing replaces the list whole; with two refreshes in flight, the one that
        // finishes last wins.
        self->m_devices = std::move(devices);
        self->m_listed = true;
        emit self->devicesChanged();
    }(this, alive(), std::move(inputs));
}

std::optional<QString> AudioPageViewModel::_storedDevice() const
{
    const std::optional<QString> &stored = settings().selectedMicrophoneId;
    // An empty id or the literal "default" counts as no choice, so both lead to the default entry.
    if (!stored || stored->isEmpty() || *stored == QLatin1String(defaultValue))
        return std::nullopt;
    return stored;
}

bool AudioPageViewModel::_isListed(const QString &id) const
{
    return std::any_of(m_devices.begin(), m_devices.end(),
                       [&](const AudioInputDevice &device) { return device.id == id; });
}

QVariantList AudioPageViewModel::devices() const
{
    // The default entry always comes first, so the list is never empty, even before any listing
    // has finished.
    QVariantList items{QVariantMap{{QStringLiteral("value"), QString::fromLatin1(defaultValue)},
                                   {QStringLiteral("label"), QString::fromLatin1(defaultLabel)}}};
    for (const AudioInputDevice &device : m_devices) {
        // A device with no description is labelled by its id.
        items.append(QVariantMap{
            {QStringLiteral("value"), device.id},
            {QStringLiteral("label"), device.description.isEmpty() ? device.id : device.description}});
    }
    return items;
}

QString AudioPageViewModel::currentDevice() const
{
    const std::optional<QString> stored = _storedDevice();
    // Until the list is in, the stored choice stands.
    if (stored && (!m_listed || _isListed(*stored)))
        return *stored;
    return QString::fromLatin1(defaultValue);
}

QString AudioPageViewModel::missingDeviceNote() const
{
    const std::optional<QString> stored = _storedDevice();
    // The note appears only after a finished listing lacks the stored id, e.g. stored "usb-mic"
    // against a list holding only "builtin"; it names the stored name, or the id when no name is
    // stored.
    if (!stored || !m_listed || _isListed(*stored))
        return {};
    const QString name = settings().selectedMicrophoneName;
    return QStringLiteral("“%1” is not connected. Recording uses the default microphone until it is back.")
        .arg(name.isEmpty() ? *stored : name);
}

void AudioPageViewModel::chooseDevice(const QString &value)
{
    // An empty value is ignored and stores nothing.
    if (value.isEmpty())
        return;
    QString name = QString::fromLatin1(defaultLabel);
    // The name is the listed device's description when it has one, else the id itself; the default
    // choice keeps the default label.
    if (value != QLatin1String(defaultValue)) {
        const auto device = std::find_if(m_devices.begin(), m_devices.end(),
                                         [&](const AudioInputDevice &entry) { return entry.id == value; });
        name = device != m_devices.end() && !device->description.isEmpty() ? device->description : value;
    }
    // Read at each recording's start: no message to the main window.
    holder()->updateMicrophone(value, name);
}

void AudioPageViewModel::setAutoIncreaseVolume(bool value)
{
    holder()->updateMicrophoneSettings(value);
}
