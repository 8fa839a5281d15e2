#pragma once

#include "core/audio/audio_input_devices.h"
#include "platform/channels/method_channel.h"

// AudioInputDevices over the host's audio channel ("listInputDevices"). Only
// calls the host: it installs no handler, so the recorder keeps its frames.
class AudioInputDevicesMacOS : public AudioInputDevices {
public:
    explicit AudioInputDevicesMacOS(ChannelMessenger &messenger);

    QCoro::Task<QList<AudioInputDevice>> listInputDevices() override;

private:
    MethodChannel m_channel;
};
