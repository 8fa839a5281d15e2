#pragma once

#include "core/audio/audio_recorder.h"
#include "core/audio/wav_file_writer.h"
#include "core/vad/voice_activity_detector.h"
#include "features/recording/models/recording_state.h"
#include "shared/registry/state_notifier.h"
#include "shared/utils/async_mutex.h"

#include <QMetaObject>
#include <QTimer>

#include <functional>
#include <memory>

// One dictation recording, from opening the microphone to closing the WAV
// file: permission, file, recorder, every frame written, the waveform, the
// level and the elapsed time, published as RecordingState. Create it with
// std::make_shared: a running operation keeps it alive until it ends.
class RecordingNotifier
    : public StateNotifier<RecordingState>
    , public std::enable_shared_from_this<RecordingNotifier> {
public:
    // Reloads the stored settings and returns them.
    using SettingsLoader = std::function<QCoro::Task<SettingsState>()>;

    RecordingNotifier(std::shared_ptr<AudioRecorder> recorder,
                      std::shared_ptr<VoiceActivityDetector> detector, std::shared_ptr<WavFileWriter> writer,
                      SettingsLoader loadSettings);
    ~RecordingNotifier() override;

    QCoro::Task<> startRecording();
    // The finished WAV file's path.
    QCoro::Task<QString> stopRecording();
    QCoro::Task<> reset();
    // Set while recording once the recording was cut short (see RecordingState::isCutShort).
    bool isCutShort() const { return m_cutShort; }
    std::optional<QString> recordingFilePath() const { return state().recordingFilePath; }

    // A replaced holder never leaves the microphone or a file open: a running
    // recording is stopped and its file finalized, keeping what was written.
    void dispose() override;

private:
    void _publish(RecordingState next, bool validate = true);
    void _subscribe();
    void _unsubscribe();
    void _handleError(const QString &context, const QString &error);
    static QString _startFailureMessage(std::exception_ptr failure);
    // The recording ended early, not by the user (the microphone went away,
    // the disk is full): what was written stays, the status stays recording
    // with `message` as its error message until stopRecording() finishes the
    // file as usual.
    void _cutShort(const QString &message);
    void _onLevel(double level);
    void _onFrame(const QByteArray &frame);
    QCoro::Task<> _writeFrame(QByteArray frame);
    QCoro::Task<> _stopMicrophone();

    std::shared_ptr<AudioRecorder> m_recorder;
    std::shared_ptr<VoiceActivityDetector> m_detector;
    std::shared_ptr<WavFileWriter> m_writer;
    SettingsLoader m_loadSettings;
    AsyncMutex m_startLock;
    QTimer m_durationTimer;
    QList<QMetaObject::Connection> m_subscriptions;
    // Frames go to the file from start until the recorder has handed over
    // its last one, also after the status moved on to processing.
    bool m_writingFrames = false;
    bool m_cutShort = false;
};
