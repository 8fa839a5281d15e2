#pragma once

#include "core/audio/audio_chunking_service.h"
#include "core/audio/models/chunking_config.h"
#include "core/audio/text_merger.h"
#include "shared/registry/registry.h"

#include <memory>

// The one chunking configuration: 25-second chunks overlapping by 3 seconds.
extern const Provider<ChunkingConfig> chunkingConfigProvider;
extern const Provider<std::shared_ptr<AudioChunkingService>> audioChunkingServiceProvider;
extern const Provider<std::shared_ptr<TextMerger>> textMergerProvider;
