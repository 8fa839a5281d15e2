#pragma once

#include "core/audio/audio_file_service.h"
#include "core/audio/audio_recorder.h"
#include "core/transcription/chunked_transcription_service.h"
#include "core/transcription/unified_transcription_service.h"
#include "features/recording/providers/recording_notifier.h"
#include "features/settings/models/settings_state.h"
#include "features/transcription/controllers/live_dictation_session.h"
#include "features/transcription/models/transcription_state.h"
#include "shared/registry/state_notifier.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// What the transcription takes from the user's vocabulary: the recogniser's
// initial prompt, the domain's corrections and the domain suggested for the
// application in front.
struct TranscriptionVocabulary {
    struct Suggestion {
        QString appName;
        std::optional<QString> suggestedDomain;
    };

    // The prompt for these settings and the domain id to use, or none.
    std::function<std::optional<QString>(const SettingsState &, const QString &domainId)> initialPrompt;
    // The text with the domain's corrections applied.
    std::function<QString(const QString &text, const QString &domainId)> applyCorrections;
    // The domain for the application in front; may be empty (no detection).
    std::function<QCoro::Task<std::optional<Suggestion>>()> suggestDomain;
};

// A dictation from start to final text: drives the recording, reads the
// finished file back, recognises it directly or in chunks, cleans and
// corrects the text, and publishes every step as TranscriptionState. From
// 20 seconds of recording on, the rest of the dictation is transcribed live
// while it is spoken, and the final text joins the two. File
// transcriptions report their progress into the same state. Create it with
// std::make_shared: a running operation keeps it alive until it ends.
class TranscriptionNotifier
    : public StateNotifier<TranscriptionState>
    , public std::enable_shared_from_this<TranscriptionNotifier> {
public:
    using SettingsReader = std::function<SettingsState()>;

    TranscriptionNotifier(std::shared_ptr<RecordingNotifier> recording,
                          std::shared_ptr<UnifiedTranscriptionService> transcription,
                          std::shared_ptr<AudioFileService> audioFiles,
                          std::shared_ptr<ChunkedTranscriptionService> chunked,
                          std::shared_ptr<AudioRecorder> recorder, SettingsReader settings,
                          TranscriptionVocabulary vocabulary);
    ~TranscriptionNotifier() override;

    QCoro::Task<> startRecording();
    // The final text, empty when nothing was said, with its recording.
    // `onRecordingKept` hears the recording's path as soon as it is on disk,
    // before the recognition.
    QCoro::Task<DictationTranscript>
    stopRecordingAndTranscribe(std::function<void(const QString &path)> onRecordingKept = {});
    void reset();
    // The finished dictation's text could not be kept as a file: `message`
    // becomes the error message of the completed state, which keeps its text.
    void reportSaveFailure(QString message);
    void updateFromUpload(TranscriptionStatus status, std::optional<QString> errorMessage);
    void updateFromUploadResult(QString text, qint64 transcriptionDurationMs, std::optional<QString> language,
                                double confidence);
    void dispose() override;

    // The domain id the prompt and corrections use: the auto-detected one, else the setting.
    QString domainIdFor(const SettingsState &settings) const;

private:
    void _publish(TranscriptionState next);
    void _onRecordingState(const RecordingState &recording);
    // The corrected text and the recogniser's confidence.
    QCoro::Task<std::pair<QString, double>>
    _transcribeAudioFile(QByteArray pcm, std::chrono::milliseconds duration, SettingsState settings);
    // Direct recognition, or chunked recognition for audio longer than one run.
    QCoro::Task<TranscriptionResult> _recognise(QByteArray pcm, qint64 durationMs,
                                                std::optional<QString> prompt,
                                                std::optional<QString> language,
                                                TranscriptionQualitySettings quality,
                                                RecognitionOptions options = {});
    QString _correct(const QString &text, const SettingsState &settings) const;
    std::optional<QString> _initialPrompt(const SettingsState &settings) const;
    void _beginSession();
    void _goLive();
    // Recognises a part of a live dictation's recording with these settings.
    LiveDictationSession::Recogniser _partRecogniser(std::optional<QString> prompt,
                                                     std::optional<QString> language,
                                                     TranscriptionQualitySettings quality,
                                                     RecognitionOptions options);
    void _onLiveResult(const StreamingTranscriptionResult &result, int estimatedTotalChunks);
    QCoro::Task<QString> _finalizeLiveTranscription(std::shared_ptr<LiveDictationSession> session,
                                                    QByteArray pcm, SettingsState settings);
    // Leaves streaming mode and drops the dictation's session; only if it is
    // still `session` when one is given (a newer recording may have its own).
    void _endSession(const std::shared_ptr<LiveDictationSession> &session = nullptr);
    // Ends the current session and those of stopped dictations.
    void _endAllSessions();

    std::shared_ptr<RecordingNotifier> m_recording;
    std::shared_ptr<UnifiedTranscriptionService> m_transcription;
    std::shared_ptr<AudioFileService> m_audioFiles;
    std::shared_ptr<ChunkedTranscriptionService> m_chunked;
    std::shared_ptr<AudioRecorder> m_recorder;
    SettingsReader m_settings;
    TranscriptionVocabulary m_vocabulary;
    std::optional<QString> m_autoDetectedDomain;
    int m_recordingListener = 0;

    // The recording's live side, from its start until it is finished,
    // reset or fails; streaming mode is this session being live.
    std::shared_ptr<LiveDictationSession> m_session;
    QMetaObject::Connection m_liveResults;
    // Stopped dictations' live sides still making their text: a next
    // recording leaves them be, a reset ends them.
    std::vector<std::shared_ptr<LiveDictationSession>> m_finishing;
};
