/*
 * Lists capture devices by invoking the host's audio channel and turning each parsed reply entry
 * into an id and description pair. Any exception from the call or from parsing is logged as a
 * warning and yields an empty list, so callers never see a failure.
 */
#include "audio_input_devices_macos.h"

#include "platform/channels/contracts/audio_channel.h"
#include "shared/utils/app_logger.h"

AudioInputDevicesMacOS::AudioInputDevicesMacOS(ChannelMessenger &messenger)
    : m_channel(AudioChannel::name, messenger)
{}

QCoro::Task<QList<AudioInputDevice>> AudioInputDevicesMacOS::listInputDevices()
{
    QList<AudioInputDevice> devices;
    try {
        QCoro::Task<QVariant> listing = m_channel.invoke(AudioChannel::Method::listInputDevices);
        const QVariant reply = co_await listing;
        // Devices are appended only after the whole reply has parsed, so an exception leaves the
        // list empty.
        for (const AudioChannel::InputDevice &device : AudioChannel::InputDevice::listFromReply(reply))
            devices.append({device.id, device.description});
    } catch (const std::exception &error) {
        AppLogger::warning(QStringLiteral("Failed to list input devices"), error);
    }
    co_return devices;
}
