#pragma once

#include "core/audio/audio_file_service.h"
#include "shared/registry/registry.h"

#include <memory>

// The only audio file loader; its teardown disposes it.
extern const Provider<std::shared_ptr<AudioFileService>> audioFileServiceProvider;
