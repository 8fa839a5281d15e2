#pragma once

#include "core/output/transcription_file_service.h"
#include "shared/registry/registry.h"

#include <memory>

// The one transcript file service, built on first use and kept.
extern const Provider<std::shared_ptr<TranscriptionFileService>> transcriptionFileServiceProvider;
