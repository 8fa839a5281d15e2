#pragma once

#include "core/history/transcription_history_service.h"
#include "shared/registry/registry.h"

#include <memory>

// The transcription history, built unopened; its teardown closes it.
extern const Provider<std::shared_ptr<TranscriptionHistoryService>> transcriptionHistoryServiceProvider;
