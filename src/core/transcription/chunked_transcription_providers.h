#pragma once

#include "core/transcription/chunked_transcription_service.h"
#include "shared/registry/registry.h"

#include <memory>

// Long audio in overlapping chunks, over the retrying recogniser.
extern const Provider<std::shared_ptr<ChunkedTranscriptionService>> chunkedTranscriptionServiceProvider;
