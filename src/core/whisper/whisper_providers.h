/*
 * Registry providers for the recogniser, the transcription service built on it, and the model
 * manager.
 */
#pragma once

#include "core/transcription/unified_transcription_service.h"
#include "core/whisper/model_manager.h"
#include "core/whisper/whisper_service.h"
#include "shared/registry/registry.h"

#include <memory>

// The only recogniser; its teardown frees the model.
extern const Provider<std::shared_ptr<WhisperService>> whisperServiceProvider;
// Watches whisperServiceProvider, so it wraps that same recogniser.
extern const Provider<std::shared_ptr<UnifiedTranscriptionService>> unifiedTranscriptionServiceProvider;
extern const Provider<std::shared_ptr<ModelManager>> modelManagerProvider;
