/*
 * Registers the audio providers, each building its value from a Ref. The recorder and the
 * input-device list are both built as macOS implementations on the watched channel messenger. The
 * two permission providers watch the recorder provider and ask it for the permission status: one
 * compares the answer with "authorized", the other returns it as it is.
 */
#include "recorder_providers.h"

#include "platform/macos/audio_input_devices_macos.h"
#include "platform/macos/audio_recorder_macos.h"
#include "platform/macos/channel_messenger_provider.h"

const Provider<std::shared_ptr<AudioRecorder>> audioRecorderProvider{
    "audioRecorderProvider", [](Ref &ref) -> std::shared_ptr<AudioRecorder> {
        // The recorder is built on the messenger this provider watches.
        auto recorder = std::make_shared<AudioRecorderMacOS>(*ref.watch(channelMessengerProvider));
        // The coroutine takes its own copy of the shared pointer, which keeps the recorder alive
        // while its dispose is awaited, even after the provider lets go of it.
        ref.onDispose([recorder] {
            [](std::shared_ptr<AudioRecorder> owner) -> QCoro::Task<> {
                co_await owner->dispose();
            }(recorder);
        });
        return recorder;
    }};

const AsyncProvider<bool> microphonePermissionProvider{
    "microphonePermissionProvider", [](Ref &ref) -> QCoro::Task<bool> {
        const std::shared_ptr<AudioRecorder> recorder = ref.watch(audioRecorderProvider);
        QCoro::Task<QString> asking = recorder->checkMicrophonePermission();
        const QString status = co_await asking;
        // Only an exact match with the authorized word gives true; every other status gives false.
        co_return status == QLatin1String(MicrophonePermission::authorized);
    }};

const AsyncProvider<QString> microphoneStatusProvider{
    "microphoneStatusProvider", [](Ref &ref) -> QCoro::Task<QString> {
        const std::shared_ptr<AudioRecorder> recorder = ref.watch(audioRecorderProvider);
        QCoro::Task<QString> asking = recorder->checkMicrophonePermission();
        co_return co_await asking;
    }};

const Provider<std::shared_ptr<AudioInputDevices>> audioInputDevicesProvider{
    "audioInputDevicesProvider", [](Ref &ref) -> std::shared_ptr<AudioInputDevices> {
        // Builds its own object on the messenger, separate from the recorder.
        return std::make_shared<AudioInputDevicesMacOS>(*ref.watch(channelMessengerProvider));
    }};
