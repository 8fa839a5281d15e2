/*
 * Registers the audio file service: each build wraps the watched channel messenger in the macOS
 * implementation and disposes that instance when the provider is torn down.
 */
#include "audio_file_providers.h"

#include "platform/macos/audio_file_service_macos.h"
#include "platform/macos/channel_messenger_provider.h"

const Provider<std::shared_ptr<AudioFileService>> audioFileServiceProvider{
    "audioFileServiceProvider", [](Ref &ref) -> std::shared_ptr<AudioFileService> {
        auto service = std::make_shared<AudioFileServiceMacOS>(*ref.watch(channelMessengerProvider));
        // The callback holds its own shared_ptr, so dispose reaches the instance built here.
        ref.onDispose([service] { service->dispose(); });
        return service;
    }};
