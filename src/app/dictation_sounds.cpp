/*
 * Plays a start or stop sound when the recording state enters or leaves recording. The constructor
 * loads both effects from Qt resources and listens to the recording notifier, holding the
 * subscription in m_recording. _onRecording filters the transitions and checks the setting, and
 * _play skips an effect whose loading failed.
 */
#include "dictation_sounds.h"

#include "features/recording/providers/recording_providers.h"
#include "features/settings/providers/settings_providers.h"
#include "shared/utils/app_logger.h"

DictationSounds::DictationSounds(Registry &registry, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
{
    m_start.setSource(QUrl(QStringLiteral("qrc:/quillet/sounds/dictation_start.wav")));
    m_stop.setSource(QUrl(QStringLiteral("qrc:/quillet/sounds/dictation_stop.wav")));
    for (QSoundEffect *sound : {&m_start, &m_stop}) {
        // Logs only when an effect starts playing, not when it stops. The object name is read at
        // that moment, so naming the effects after connecting is enough.
        connect(sound, &QSoundEffect::playingChanged, this, [sound] {
            if (sound->isPlaying())
                AppLogger::info(QStringLiteral("Dictation sound playing: ") + sound->objectName());
        });
    }
    m_start.setObjectName(QStringLiteral("start"));
    m_stop.setObjectName(QStringLiteral("stop"));
    m_recording = m_registry.listen<RecordingState>(
        recordingNotifierProvider, [this](const std::optional<RecordingState> &previous,
                                          const RecordingState &state) { _onRecording(previous, state); });
}

void DictationSounds::_onRecording(const std::optional<RecordingState> &previous, const RecordingState &state)
{
    const bool wasRecording = previous && previous->status == RecordingStatus::recording;
    const bool recording = state.status == RecordingStatus::recording;
    // Only a change into or out of recording makes a sound; processing to idle has both flags
    // false and stays silent.
    if (wasRecording == recording)
        return;
    // A recording that failed ends with the error the window shows, not a sound.
    if (!recording && state.status == RecordingStatus::error)
        return;
    // The setting is read at each transition, so turning it on or off takes effect at the next
    // recording.
    if (!m_registry.read(settingsNotifierProvider).playDictationSounds)
        return;
    _play(recording ? m_start : m_stop, recording ? "start" : "stop");
}

void DictationSounds::_play(QSoundEffect &sound, const char *name)
{
    // An effect in the Error state is skipped with a warning on every attempt instead of being
    // played.
    if (sound.status() == QSoundEffect::Error) {
        AppLogger::warning(QStringLiteral("The %1 sound cannot be played").arg(QLatin1String(name)));
        return;
    }
    sound.play();
}
