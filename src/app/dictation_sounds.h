#pragma once

#include "features/recording/models/recording_state.h"
#include "shared/registry/registry.h"

#include <QObject>
#include <QSoundEffect>
#include <QUrl>

// The optional short sounds as a dictation's recording starts and as it
// stops (the "playDictationSounds" setting, off by default).
class DictationSounds : public QObject {
    Q_OBJECT

public:
    explicit DictationSounds(Registry &registry, QObject *parent = nullptr);

private:
    void _onRecording(const std::optional<RecordingState> &previous, const RecordingState &state);
    void _play(QSoundEffect &sound, const char *name);

    Registry &m_registry;
    QSoundEffect m_start;
    QSoundEffect m_stop;
    ListenerHandle m_recording;
};
