/*
 * Registers the provider that builds the chunked transcription service from the unified
 * transcription service, the audio chunking service, the text merger and the chunking
 * configuration, each taken through ref.watch.
 */
#include "chunked_transcription_providers.h"

#include "core/audio/chunking_providers.h"
#include "core/whisper/whisper_providers.h"
#include "platform/macos/chunked_transcription_service_macos.h"

const Provider<std::shared_ptr<ChunkedTranscriptionService>> chunkedTranscriptionServiceProvider{
    "chunkedTranscriptionServiceProvider", [](Ref &ref) -> std::shared_ptr<ChunkedTranscriptionService> {
        return std::make_shared<ChunkedTranscriptionServiceMacOS>(
            ref.watch(unifiedTranscriptionServiceProvider), ref.watch(audioChunkingServiceProvider),
            ref.watch(textMergerProvider), ref.watch(chunkingConfigProvider));
    }};
