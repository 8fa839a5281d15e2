/*
 * Registers the transcription history service: each build makes a new, unopened service, and
 * disposing the registry entry disposes that service too.
 */
#include "transcription_history_providers.h"

#include "core/history/transcription_history_service_impl.h"

const Provider<std::shared_ptr<TranscriptionHistoryService>> transcriptionHistoryServiceProvider{
    "transcriptionHistoryServiceProvider", [](Ref &ref) -> std::shared_ptr<TranscriptionHistoryService> {
        auto service = std::make_shared<TranscriptionHistoryServiceImpl>();
        ref.onDispose([service] { service->dispose(); });
        return service;
    }};
