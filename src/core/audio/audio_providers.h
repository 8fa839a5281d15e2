#pragma once

#include "core/audio/wav_file_writer.h"
#include "shared/registry/registry.h"

#include <memory>

// The only WAV writer; its teardown disposes it, keeping an open recording
// on disk with its header as last patched.
extern const Provider<std::shared_ptr<WavFileWriter>> wavFileWriterProvider;
