/*
 * Binds the transcript file service provider to the macOS implementation, which its factory
 * creates when the registry builds the entry.
 */
#include "transcription_file_providers.h"

#include "platform/macos/transcription_file_service_macos.h"

const Provider<std::shared_ptr<TranscriptionFileService>> transcriptionFileServiceProvider{
    "transcriptionFileServiceProvider", [](Ref &) -> std::shared_ptr<TranscriptionFileService> {
        return std::make_shared<TranscriptionFileServiceMacOS>();
    }};
