#pragma once

#include "features/upload/controllers/audio_file_picker.h"
#include "features/upload/providers/upload_notifier.h"
#include "shared/registry/registry.h"

#include <memory>

// The window's file-open dialog for audio files.
extern const Provider<std::shared_ptr<AudioFilePicker>> audioFilePickerProvider;
// The file transcription holder. It watches nothing, so nothing rebuilds it
// while a file is transcribed: each run reads the services and settings of
// the moment it starts.
extern const NotifierProvider<UploadNotifier> uploadNotifierProvider;
