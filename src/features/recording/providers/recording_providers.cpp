/*
 * Registers the recording holder. Each build watches the recorder, voice detector and WAV writer
 * entries. It also passes a loader that reads the settings holder again at each call, waits for it
 * to reload the stored settings and returns the state that results.
 */
#include "recording_providers.h"

#include "core/audio/audio_providers.h"
#include "core/audio/recorder_providers.h"
#include "core/vad/vad_providers.h"
#include "features/settings/providers/settings_providers.h"

const NotifierProvider<RecordingNotifier> recordingNotifierProvider{
    "recordingNotifierProvider", [](Ref &ref) {
        Ref settings = ref; // kept for the settings reload at every start
        return std::make_shared<RecordingNotifier>(
            ref.watch(audioRecorderProvider), ref.watch(voiceActivityDetectorProvider),
            ref.watch(wavFileWriterProvider), [settings]() mutable -> QCoro::Task<SettingsState> {
                // The holder is read, not watched, so a settings change does not rebuild the
                // recording holder; fresh values arrive only when the loader runs.
                auto holder = settings.read(settingsNotifierProvider.notifier);
                QCoro::Task<> loading = holder->loadSettings();
                co_await loading;
                // The state is taken only after loadSettings has finished, so the caller gets the
                // values just loaded.
                co_return holder->state();
            });
    }};
