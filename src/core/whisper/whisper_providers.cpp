#include "whisper_providers.h"

#include "platform/macos/whisper_service_macos.h"

const Provider<std::shared_ptr<WhisperService>> whisperServiceProvider{
    "whisperServiceProvider", [](Ref &ref) -> std::shared_ptr<WhisperService> {
        auto service = std::make_shared<WhisperServiceMacOS>();
        // Frees the model on a worker; the context itself lives on until no
        // run holds it, so this may finish after the registry is gone.
        ref.onDispose([service] {
            [](std::shared_ptr<WhisperService> owner) -> QCoro::Task<> {
                co_await owner->dispose();
            }(service);
        });
        return service;
    }};

const Provider<std::shared_ptr<UnifiedTranscriptionService>> unifiedTranscriptionServiceProvider{
    "unifiedTranscriptionServiceProvider", [](Ref &ref) {
        return std::make_shared<UnifiedTranscriptionService>(ref.watch(whisperServiceProvider));
    }};

const Provider<std::shared_ptr<ModelManager>> modelManagerProvider{
    "modelManagerProvider", [](Ref &) { return std::make_shared<ModelManager>(); }};
