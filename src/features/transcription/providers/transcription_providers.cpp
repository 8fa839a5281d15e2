#include "transcription_providers.h"

#include "core/audio/audio_file_providers.h"
#include "core/transcription/chunked_transcription_providers.h"
#include "core/whisper/whisper_providers.h"
#include "features/recording/providers/recording_providers.h"
#include "features/settings/providers/settings_providers.h"

const NotifierProvider<TranscriptionNotifier> transcriptionNotifierProvider{
    "transcriptionNotifierProvider", [](Ref &ref) {
        Ref settings = ref; // read at every transcription, never watched
        return std::make_shared<TranscriptionNotifier>(
            ref.watch(recordingNotifierProvider.notifier), ref.watch(unifiedTranscriptionServiceProvider),
            ref.watch(audioFileServiceProvider), ref.watch(chunkedTranscriptionServiceProvider),
            [settings]() mutable { return settings.read(settingsNotifierProvider.notifier)->state(); },
            TranscriptionVocabulary{});
    }};
