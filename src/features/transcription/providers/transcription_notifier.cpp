/*
 * Drives one dictation and publishes each step as TranscriptionState. It listens to the recording
 * notifier for volume and duration, and creates a live session when recording starts; that session
 * turns live once it reports being due. On stop it reads the recording back and either finishes
 * the live session with that audio or recognises the whole file, directly or in chunks. The
 * stopped dictation's session moves from m_session to m_finishing so that a new recording can
 * begin its own, while reset, dispose and destruction cancel both. Coroutines hold
 * shared_from_this so the notifier outlives their awaits.
 */
#include "transcription_notifier.h"

#include "core/whisper/whisper_limits.h"
#include "shared/utils/app_exception.h"
#include "shared/utils/app_logger.h"
#include "shared/utils/log_text.h"
#include "shared/utils/transcription_cleaner.h"

#include <QElapsedTimer>

using Status = TranscriptionStatus;

namespace {

// The unreachable co_return makes this a coroutine, so the exception is stored in the task and
// reaches whoever awaits it, not the code that builds it.
QCoro::Task<TranscriptionResult> notifierGone()
{
    throw AppException(QStringLiteral("Transcription is no longer available"));
    co_return TranscriptionResult();
}

// The setting "auto" gives no language, leaving the choice to the recogniser; any other value is
// passed on unchanged.
std::optional<QString> languageOf(const SettingsState &settings)
{
    if (settings.selectedLanguage == QLatin1String("auto"))
        return std::nullopt;
    return settings.selectedLanguage;
}

// Confidence reported for a dictation transcribed live: its chunks' own
// confidences are not kept.
constexpr double liveConfidence = 0.9;

} // namespace

TranscriptionNotifier::TranscriptionNotifier(std::shared_ptr<RecordingNotifier> recording,
                                             std::shared_ptr<UnifiedTranscriptionService> transcription,
                                             std::shared_ptr<AudioFileService> audioFiles,
                                             std::shared_ptr<ChunkedTranscriptionService> chunked,
                                             std::shared_ptr<AudioRecorder> recorder, SettingsReader settings,
                                             TranscriptionVocabulary vocabulary)
    : StateNotifier<TranscriptionState>(TranscriptionState{})
    , m_recording(std::move(recording))
    , m_transcription(std::move(transcription))
    , m_audioFiles(std::move(audioFiles))
    , m_chunked(std::move(chunked))
    , m_recorder(std::move(recorder))
    , m_settings(std::move(settings))
    , m_vocabulary(std::move(vocabulary))
{
    // The id is kept so the listener can be removed again; zero means no listener is registered.
    m_recordingListener =
        m_recording->addListener([this](const RecordingState &recording) { _onRecordingState(recording); });
}

TranscriptionNotifier::~TranscriptionNotifier()
{
    if (m_recordingListener)
        m_recording->removeListener(m_recordingListener);
    _endAllSessions();
}

void TranscriptionNotifier::dispose()
{
    if (m_recordingListener)
        m_recording->removeListener(m_recordingListener);
    // Zero marks the listener as removed, so the destructor does not remove it a second time.
    m_recordingListener = 0;
    _endAllSessions();
}

void TranscriptionNotifier::_publish(TranscriptionState next)
{
    // Every publication through here stamps updatedAt; the per-level updates and reset call
    // setState directly and leave it as it is.
    next.updatedAt = QDateTime::currentDateTime();
    setState(std::move(next));
}

void TranscriptionNotifier::_onRecordingState(const RecordingState &recording)
{
    if (recording.status == RecordingStatus::recording) {
        TranscriptionState next = state();
        next.volumeLevel = recording.volumeLevel;
        next.duration = recording.duration.value_or(std::chrono::milliseconds(0));
        // Copied out because `next` is moved into setState on the following line.
        const std::chrono::milliseconds duration = next.duration;
        setState(std::move(next));
        // Only a dictation of this holder streams: after a reset the
        // recording may still run, but nobody wants its text any more.
        if (m_session && state().status == Status::recording && m_session->isDue(duration))
            _goLive();
    } else if (recording.status == RecordingStatus::error) {
        // The recording is gone: its live transcription has nothing to finish.
        _endSession();
        // Keeps the last text and counters, only switching to error; the recorder's own message is
        // used when it gave one.
        TranscriptionState next = state();
        next.status = Status::error;
        next.errorMessage = recording.errorMessage.value_or(QStringLiteral("Recording error"));
        next.isStreaming = false;
        _publish(std::move(next));
    }
}

QCoro::Task<> TranscriptionNotifier::startRecording()
{
    // Holds the notifier alive across the awaits below.
    const auto self = shared_from_this();
    // A dictation still recording is dropped before this one starts, together with the previous
    // domain guess.
    _endSession();
    m_autoDetectedDomain.reset();
    std::exception_ptr failure;
    try {
        const SettingsState settings = m_settings();
        if (settings.autoDetectDomain && m_vocabulary.suggestDomain) {
            // A failed detection is only logged after the catch; the recording still starts, using
            // the domain from the settings.
            std::optional<QString> detectionError;
            try {
                QCoro::Task<std::optional<TranscriptionVocabulary::Suggestion>> asking =
                    m_vocabulary.suggestDomain();
                const auto suggestion = co_await asking;
                if (suggestion && suggestion->suggestedDomain) {
                    m_autoDetectedDomain = suggestion->suggestedDomain;
                    AppLogger::info(QStringLiteral("Auto-detected domain: %1 (from %2)")
                                        .arg(*suggestion->suggestedDomain, suggestion->appName));
                }
            } catch (...) {
                detectionError = describeError(std::current_exception());
            }
            if (detectionError)
                AppLogger::warning(QStringLiteral("Failed to auto-detect domain: ") + *detectionError);
        }

        // Clears the previous dictation's text, error and live counters before anything is
        // recorded.
        TranscriptionState next = state();
        next.status = Status::recording;
        next.startedAt = QDateTime::currentDateTime();
        next.volumeLevel = 0.0;
        next.duration = std::chrono::milliseconds(0);
        next.chunksCompleted = 0;
        next.isStreaming = false;
        next.transcribedText.reset();
        next.errorMessage.reset();
        next.partialText.reset();
        next.estimatedTotalChunks.reset();
        _publish(std::move(next));

        // The session is created before the recorder starts, so m_session already exists when the
        // first recording states reach _onRecordingState.
        _beginSession();
        QCoro::Task<> starting = m_recording->startRecording();
        co_await starting;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // If detection setup or the recorder's start throws, the state turns to error with the
    // described failure and the same exception goes to the caller.
    TranscriptionState next = state();
    next.status = Status::error;
    next.errorMessage = describeError(failure);
    _publish(std::move(next));
    std::rethrow_exception(failure);
}

QCoro::Task<DictationTranscript>
TranscriptionNotifier::stopRecordingAndTranscribe(std::function<void(const QString &path)> onRecordingKept)
{
    const auto self = shared_from_this();
    // This dictation's own live side: a next dictation may start before
    // this one's text is made, and must neither take nor end it.
    const std::shared_ptr<LiveDictationSession> session = std::exchange(m_session, nullptr);
    // Kept in m_finishing so that reset or dispose can still cancel it while this stop awaits; it
    // is taken out again below whatever the outcome.
    if (session)
        m_finishing.push_back(session);
    AppLogger::info(
        QStringLiteral("TranscriptionNotifier: Stopping recording and transcribing (streaming: %1)...")
            .arg(session && session->isLive() ? "true" : "false"));
    {
        TranscriptionState next = state();
        next.status = Status::transcribing;
        _publish(std::move(next));
    }
    std::exception_ptr failure;
    DictationTranscript transcript;
    try {
        // The path is handed to onRecordingKept before the file is loaded, so the recording is
        // known even if recognition fails later.
        QCoro::Task<QString> stopping = m_recording->stopRecording();
        transcript.recordingPath = co_await stopping;
        AppLogger::info(QStringLiteral("Got recording file: ") + transcript.recordingPath);
        if (onRecordingKept)
            onRecordingKept(transcript.recordingPath);

        QCoro::Task<AudioFileResult> loading = m_audioFiles->loadAudioFileUnlimited(transcript.recordingPath);
        const AudioFileResult audio = co_await loading;
        transcript.duration = audio.duration;
        // The live path is used only if the session went live during recording; a short dictation,
        // or one with no recorder, is recognised from the whole file.
        if (session && session->isLive()) {
            QCoro::Task<QString> finalizing =
                _finalizeLiveTranscription(session, audio.pcmData, m_settings());
            transcript.text = co_await finalizing;
            transcript.confidence = liveConfidence;
        } else {
            AppLogger::info(QStringLiteral("Loaded audio file: %1s, %2 bytes")
                                .arg(QString::number(audio.durationSeconds(), 'f', 1))
                                .arg(audio.pcmData.size()));
            QCoro::Task<std::pair<QString, double>> transcribing =
                _transcribeAudioFile(audio.pcmData, audio.duration, m_settings());
            const auto [text, confidence] = co_await transcribing;
            transcript.text = text;
            // A confidence of zero or less is treated as not reported and leaves the transcript's
            // confidence empty.
            if (confidence > 0)
                transcript.confidence = confidence;
        }
        AppLogger::info(QStringLiteral("Recording file saved: ") + transcript.recordingPath);
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs on success and failure alike, so a finished or failed dictation never leaves a live
    // session running.
    if (session) {
        session->cancel();
        std::erase(m_finishing, session);
    }
    if (!failure)
        co_return transcript;
    // The failure is published as the error state and then rethrown to the caller.
    const QString message = QStringLiteral("Transcription failed: ") + describeError(failure);
    AppLogger::error(message);
    TranscriptionState next = state();
    next.status = Status::error;
    next.errorMessage = message;
    next.isStreaming = false;
    _publish(std::move(next));
    std::rethrow_exception(failure);
}

QString TranscriptionNotifier::domainIdFor(const SettingsState &settings) const
{
    return m_autoDetectedDomain.value_or(settings.selectedDomain);
}

QCoro::Task<std::pair<QString, double>>
TranscriptionNotifier::_transcribeAudioFile(QByteArray pcm, std::chrono::milliseconds duration,
                                            SettingsState settings)
{
    // The settings are passed in by value, so one read serves the prompt, the language, the
    // quality and the corrections.
    const auto self = shared_from_this();
    const std::optional<QString> language = languageOf(settings);
    const std::optional<QString> prompt = _initialPrompt(settings);
    if (prompt)
        AppLogger::info(QStringLiteral("Using domain prompt (%1 chars)").arg(prompt->size()));
    QElapsedTimer clock;
    clock.start();
    const TranscriptionQualitySettings quality = TranscriptionQualitySettings::fromSettingsState(settings);

    QCoro::Task<TranscriptionResult> recognising =
        _recognise(pcm, duration.count(), prompt, language, quality,
                   RecognitionOptions{.fitEncoderToAudio = settings.fitEncoderToAudio});
    const TranscriptionResult result = co_await recognising;

    // Cleaned first, then domain-corrected; the measured time covers recognition and this
    // clean-up.
    const QString text = _correct(TranscriptionCleaner::clean(result.text), settings);
    const qint64 elapsed = clock.elapsed();
    AppLogger::info(
        QStringLiteral("Transcription complete in %1ms: %2").arg(elapsed).arg(LogText::quoted(text)));

    TranscriptionState next = state();
    next.status = Status::completed;
    next.transcribedText = text;
    next.confidence = result.confidence;
    next.language = result.language;
    next.transcriptionDurationMs = elapsed;
    next.isStreaming = false;
    _publish(std::move(next));
    co_return std::pair{text, result.confidence};
}

QCoro::Task<TranscriptionResult> TranscriptionNotifier::_recognise(QByteArray pcm, qint64 durationMs,
                                                                   std::optional<QString> prompt,
                                                                   std::optional<QString> language,
                                                                   TranscriptionQualitySettings quality,
                                                                   RecognitionOptions options)
{
    const auto self = shared_from_this();
    // The recogniser takes at most one run's worth of samples; anything
    // longer goes through chunks, so no dictation is refused for its length.
    if (pcm.size() <= WhisperLimits::maxBytesPerRun) {
        QCoro::Task<TranscriptionResult> recognising =
            m_transcription->transcribe(pcm, durationMs, prompt, language, quality, options);
        co_return co_await recognising;
    }
    if (!m_chunked)
        throw UnsupportedError(QStringLiteral("Audio longer than 30 seconds needs chunked transcription"));
    QCoro::Task<ChunkingProgress> chunking = m_chunked->transcribeWithChunking(
        pcm, prompt, language, quality, [](const ChunkingProgress &) { return true; });
    const ChunkingProgress last = co_await chunking;
    // An error record means no usable text: it must not pass for silence,
    // or the recording would be treated as empty.
    if (last.phase == ChunkingPhase::error)
        throw AppException(last.errorMessage.value_or(QStringLiteral("Chunked transcription failed")));
    // Only text and confidence are carried over from the chunked run; when the last record lacks
    // them, the text is empty and the confidence is 0.
    TranscriptionResult merged;
    merged.text = last.partialText.value_or(QString());
    merged.confidence = last.aggregatedConfidence.value_or(0.0);
    co_return merged;
}

QString TranscriptionNotifier::_correct(const QString &text, const SettingsState &settings) const
{
    // With corrections switched off or no corrector provided, the text is returned as it is.
    if (!settings.enableDomainCorrections || !m_vocabulary.applyCorrections)
        return text;
    return m_vocabulary.applyCorrections(text, domainIdFor(settings));
}

std::optional<QString> TranscriptionNotifier::_initialPrompt(const SettingsState &settings) const
{
    if (m_autoDetectedDomain)
        AppLogger::info(QStringLiteral("Using auto-detected domain: ") + *m_autoDetectedDomain);
    // Without a prompt provider there is no prompt at all.
    return m_vocabulary.initialPrompt ? m_vocabulary.initialPrompt(settings, domainIdFor(settings))
                                      : std::nullopt;
}

void TranscriptionNotifier::reset()
{
    // Cancels every live session first, so no late result can write into the fresh default state.
    _endAllSessions();
    setState(TranscriptionState{});
}

void TranscriptionNotifier::reportSaveFailure(QString message)
{
    // Only the message changes, so a completed state keeps both its status and its text.
    TranscriptionState next = state();
    next.errorMessage = std::move(message);
    _publish(std::move(next));
}

void TranscriptionNotifier::updateFromUpload(TranscriptionStatus status, std::optional<QString> errorMessage)
{
    TranscriptionState next = state();
    next.status = status;
    next.errorMessage = std::move(errorMessage);
    // Only the start of a file transcription resets startedAt; other statuses keep the previous
    // start time.
    if (status == Status::transcribing)
        next.startedAt = QDateTime::currentDateTime();
    _publish(std::move(next));
}

void TranscriptionNotifier::updateFromUploadResult(QString text, qint64 transcriptionDurationMs,
                                                   std::optional<QString> language, double confidence)
{
    TranscriptionState next = state();
    next.status = Status::completed;
    next.transcribedText = std::move(text);
    next.transcriptionDurationMs = transcriptionDurationMs;
    next.language = std::move(language);
    next.confidence = confidence;
    _publish(std::move(next));
}

void TranscriptionNotifier::_beginSession()
{
    _endSession();
    // With no recorder there is no session, so this dictation never goes live and is transcribed
    // from its file.
    if (!m_recorder)
        return;
    m_session = std::make_shared<LiveDictationSession>(m_recorder, m_transcription);
    // The connection is kept so _endSession can cut it; the lambda captures a raw `this`, so the
    // connection must not outlive the notifier.
    m_liveResults =
        QObject::connect(m_session.get(), &LiveDictationSession::liveResult,
                         [this](const StreamingTranscriptionResult &result, int estimatedTotalChunks) {
                             _onLiveResult(result, estimatedTotalChunks);
                         });
}

// Called only while m_session exists and the status is recording; the settings are read at this
// moment, not at start.
void TranscriptionNotifier::_goLive()
{
    const SettingsState settings = m_settings();
    const std::optional<QString> prompt = _initialPrompt(settings);
    if (prompt)
        AppLogger::info(QStringLiteral("Using domain prompt for streaming (%1 chars)").arg(prompt->size()));
    const std::optional<QString> language = languageOf(settings);
    const TranscriptionQualitySettings quality = TranscriptionQualitySettings::fromSettingsState(settings);
    // The live part's last chunk is what the stop waits for: sized like any dictation.
    const RecognitionOptions options{.fitEncoderToAudio = settings.fitEncoderToAudio};
    m_session->goLive(prompt, language, quality, options,
                      _partRecogniser(prompt, language, quality, options));

    TranscriptionState next = state();
    next.isStreaming = true;
    _publish(std::move(next));
}

void TranscriptionNotifier::_onLiveResult(const StreamingTranscriptionResult &result,
                                          int estimatedTotalChunks)
{
    // A live result that cannot be shown is skipped: the final text is made
    // again from the whole recording at the end.
    std::optional<QString> text;
    try {
        // Only std::exception is caught here; the live text goes through the same cleaning and
        // correction as the final text.
        text = _correct(TranscriptionCleaner::clean(result.mergedText), m_settings());
    } catch (const std::exception &error) {
        AppLogger::warning(QStringLiteral("Live transcription result skipped"), error);
    }
    if (!text)
        return;
    TranscriptionState next = state();
    next.partialText = *text;
    // chunkIndex counts from zero, so the result for chunk 0 shows one completed chunk.
    next.chunksCompleted = result.chunkIndex + 1;
    next.estimatedTotalChunks = estimatedTotalChunks;
    _publish(std::move(next));
}

void TranscriptionNotifier::_endSession(const std::shared_ptr<LiveDictationSession> &session)
{
    // A session that is no longer current, such as a stopped dictation's once a new recording has
    // begun, is only cancelled; the current session and its connection stay untouched.
    if (session && session != m_session) {
        session->cancel();
        return;
    }
    QObject::disconnect(m_liveResults);
    if (m_session)
        m_session->cancel();
    m_session.reset();
}

void TranscriptionNotifier::_endAllSessions()
{
    _endSession();
    // The list is swapped out before cancelling, so m_finishing is empty afterwards even if a
    // cancel changes it.
    for (const auto &session : std::exchange(m_finishing, {}))
        session->cancel();
}

LiveDictationSession::Recogniser TranscriptionNotifier::_partRecogniser(std::optional<QString> prompt,
                                                                        std::optional<QString> language,
                                                                        TranscriptionQualitySettings quality,
                                                                        RecognitionOptions options)
{
    // Weak: the session keeps the recogniser while it waits for the overlap,
    // and the notifier keeps the session.
    return [weak = weak_from_this(), prompt, language, quality, options](QByteArray pcm, qint64 durationMs) {
        // Once the notifier is gone, the recogniser returns a task that fails with "no longer
        // available" when awaited, instead of touching a destroyed object.
        if (const auto self = weak.lock())
            return self->_recognise(std::move(pcm), durationMs, prompt, language, quality, options);
        return notifierGone();
    };
}

QCoro::Task<QString>
TranscriptionNotifier::_finalizeLiveTranscription(std::shared_ptr<LiveDictationSession> session,
                                                  QByteArray pcm, SettingsState settings)
{
    // The clock measures the live session's finish and the clean-up, not the recording's earlier
    // live chunks.
    const auto self = shared_from_this();
    QElapsedTimer clock;
    clock.start();
    const std::optional<QString> language = languageOf(settings);
    const std::optional<QString> prompt = _initialPrompt(settings);
    const TranscriptionQualitySettings quality = TranscriptionQualitySettings::fromSettingsState(settings);

    std::exception_ptr failure;
    QString text;
    try {
        QCoro::Task<QString> finishing = session->finish(
            pcm, _partRecogniser(prompt, language, quality,
                                 RecognitionOptions{.fitEncoderToAudio = settings.fitEncoderToAudio}));
        const QString joined = co_await finishing;
        text = _correct(TranscriptionCleaner::clean(joined), settings);
        AppLogger::info(QStringLiteral("Streaming transcription finalized in %1ms: %2 characters")
                            .arg(clock.elapsed())
                            .arg(text.size()));
    } catch (...) {
        failure = std::current_exception();
    }
    // Ends this dictation's session on success and failure alike; being given `session`, it leaves
    // any newer recording's session alone.
    _endSession(session);
    // On failure no completed state is published; the caller publishes the error state.
    if (failure)
        std::rethrow_exception(failure);

    TranscriptionState next = state();
    next.status = Status::completed;
    next.transcribedText = text;
    // The live chunks' own confidences are not kept, so the fixed live value is reported.
    next.confidence = liveConfidence;
    next.transcriptionDurationMs = clock.elapsed();
    next.isStreaming = false;
    _publish(std::move(next));
    co_return text;
}
