#include "transcription_notifier.h"

#include "core/audio/models/chunking_config.h"
#include "core/whisper/whisper_limits.h"
#include "shared/utils/app_exception.h"
#include "shared/utils/app_logger.h"
#include "shared/utils/transcription_cleaner.h"

#include <QElapsedTimer>

#include <algorithm>

using Status = TranscriptionStatus;

namespace {

std::optional<QString> languageOf(const SettingsState &settings)
{
    if (settings.selectedLanguage == QLatin1String("auto"))
        return std::nullopt;
    return settings.selectedLanguage;
}

// Live transcription takes over once a recording has lasted this long.
constexpr std::chrono::seconds streamingThreshold{20};
constexpr qint64 bytesPerSecond = 32000;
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
    m_recordingListener =
        m_recording->addListener([this](const RecordingState &recording) { _onRecordingState(recording); });
}

TranscriptionNotifier::~TranscriptionNotifier()
{
    if (m_recordingListener)
        m_recording->removeListener(m_recordingListener);
    QObject::disconnect(m_frameCounter);
    _stopStreaming();
}

void TranscriptionNotifier::dispose()
{
    if (m_recordingListener)
        m_recording->removeListener(m_recordingListener);
    m_recordingListener = 0;
    QObject::disconnect(m_frameCounter);
    _stopStreaming();
}

void TranscriptionNotifier::_publish(TranscriptionState next)
{
    next.updatedAt = QDateTime::currentDateTime();
    setState(std::move(next));
}

void TranscriptionNotifier::_onRecordingState(const RecordingState &recording)
{
    if (recording.status == RecordingStatus::recording) {
        TranscriptionState next = state();
        next.volumeLevel = recording.volumeLevel;
        next.duration = recording.duration.value_or(std::chrono::milliseconds(0));
        const std::chrono::milliseconds duration = next.duration;
        setState(std::move(next));
        // Only a dictation of this holder streams: after a reset the
        // recording may still run, but nobody wants its text any more.
        if (!m_streamingMode && state().status == Status::recording && duration >= streamingThreshold)
            _enableStreaming();
    } else if (recording.status == RecordingStatus::error) {
        // The recording is gone: its live transcription has nothing to finish.
        _stopStreaming();
        TranscriptionState next = state();
        next.status = Status::error;
        next.errorMessage = recording.errorMessage.value_or(QStringLiteral("Recording error"));
        next.isStreaming = false;
        _publish(std::move(next));
    }
}

QCoro::Task<> TranscriptionNotifier::startRecording()
{
    const auto self = shared_from_this();
    _stopStreaming();
    m_autoDetectedDomain.reset();
    std::exception_ptr failure;
    try {
        const SettingsState settings = m_settings();
        if (settings.autoDetectDomain && m_vocabulary.suggestDomain) {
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

        _countFramesBeforeStreaming();
        QCoro::Task<> starting = m_recording->startRecording();
        co_await starting;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    TranscriptionState next = state();
    next.status = Status::error;
    next.errorMessage = describeError(failure);
    _publish(std::move(next));
    std::rethrow_exception(failure);
}

QCoro::Task<QString> TranscriptionNotifier::stopRecordingAndTranscribe()
{
    const auto self = shared_from_this();
    AppLogger::info(
        QStringLiteral("TranscriptionNotifier: Stopping recording and transcribing (streaming: %1)...")
            .arg(m_streamingMode ? "true" : "false"));
    {
        TranscriptionState next = state();
        next.status = Status::transcribing;
        _publish(std::move(next));
    }
    std::exception_ptr failure;
    QString text;
    try {
        QCoro::Task<QString> stopping = m_recording->stopRecording();
        const QString path = co_await stopping;
        AppLogger::info(QStringLiteral("Got recording file: ") + path);

        QCoro::Task<AudioFileResult> loading = m_audioFiles->loadAudioFileUnlimited(path);
        const AudioFileResult audio = co_await loading;
        if (m_streamingMode && m_live) {
            QCoro::Task<QString> finalizing = _finalizeLiveTranscription(audio.pcmData, m_settings());
            text = co_await finalizing;
        } else {
            AppLogger::info(QStringLiteral("Loaded audio file: %1s, %2 bytes")
                                .arg(QString::number(audio.durationSeconds(), 'f', 1))
                                .arg(audio.pcmData.size()));
            QCoro::Task<QString> transcribing =
                _transcribeAudioFile(audio.pcmData, audio.duration, m_settings());
            text = co_await transcribing;
        }
        AppLogger::info(QStringLiteral("Recording file saved: ") + path);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return text;
    const QString message = QStringLiteral("Transcription failed: ") + describeError(failure);
    AppLogger::error(message);
    _stopStreaming();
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

QCoro::Task<QString> TranscriptionNotifier::_transcribeAudioFile(QByteArray pcm,
                                                                 std::chrono::milliseconds duration,
                                                                 SettingsState settings)
{
    const auto self = shared_from_this();
    const std::optional<QString> language = languageOf(settings);
    const std::optional<QString> prompt = _initialPrompt(settings);
    if (prompt)
        AppLogger::info(QStringLiteral("Using domain prompt (%1 chars)").arg(prompt->size()));
    QElapsedTimer clock;
    clock.start();
    const TranscriptionQualitySettings quality = TranscriptionQualitySettings::fromSettingsState(settings);

    QString text;
    double confidence = 0.0;
    std::optional<QString> detectedLanguage;
    // The recogniser takes at most one run's worth of samples; anything
    // longer goes through chunks, so no dictation is refused for its length.
    if (pcm.size() > WhisperLimits::maxBytesPerRun) {
        QCoro::Task<std::pair<QString, double>> chunking =
            _transcribeInChunks(pcm, prompt, language, quality);
        const auto [merged, meanConfidence] = co_await chunking;
        text = merged;
        confidence = meanConfidence;
    } else {
        QCoro::Task<TranscriptionResult> recognising =
            m_transcription->transcribe(pcm, duration.count(), prompt, language, quality);
        const TranscriptionResult result = co_await recognising;
        text = result.text;
        confidence = result.confidence;
        detectedLanguage = result.language;
    }

    text = _correct(TranscriptionCleaner::clean(text), settings);
    const qint64 elapsed = clock.elapsed();
    AppLogger::info(QStringLiteral("Transcription complete in %1ms: \"%2\"").arg(elapsed).arg(text));

    TranscriptionState next = state();
    next.status = Status::completed;
    next.transcribedText = text;
    next.confidence = confidence;
    next.language = detectedLanguage;
    next.transcriptionDurationMs = elapsed;
    next.isStreaming = false;
    _publish(std::move(next));
    co_return text;
}

QCoro::Task<std::pair<QString, double>>
TranscriptionNotifier::_transcribeInChunks(QByteArray pcm, std::optional<QString> prompt,
                                           std::optional<QString> language,
                                           TranscriptionQualitySettings quality)
{
    const auto self = shared_from_this();
    if (!m_chunked)
        throw UnsupportedError(QStringLiteral("Audio longer than 30 seconds needs chunked transcription"));
    QCoro::Task<ChunkingProgress> chunking = m_chunked->transcribeWithChunking(
        pcm, prompt, language, quality, [](const ChunkingProgress &) { return true; });
    const ChunkingProgress last = co_await chunking;
    // An error record means no usable text: it must not pass for silence,
    // or the recording would be treated as empty.
    if (last.phase == ChunkingPhase::error)
        throw AppException(last.errorMessage.value_or(QStringLiteral("Chunked transcription failed")));
    co_return std::make_pair(last.partialText.value_or(QString()), last.aggregatedConfidence.value_or(0.0));
}

QString TranscriptionNotifier::_correct(const QString &text, const SettingsState &settings) const
{
    if (!settings.enableDomainCorrections || !m_vocabulary.applyCorrections)
        return text;
    return m_vocabulary.applyCorrections(text, domainIdFor(settings));
}

std::optional<QString> TranscriptionNotifier::_initialPrompt(const SettingsState &settings) const
{
    if (m_autoDetectedDomain)
        AppLogger::info(QStringLiteral("Using auto-detected domain: ") + *m_autoDetectedDomain);
    return m_vocabulary.initialPrompt ? m_vocabulary.initialPrompt(settings, domainIdFor(settings))
                                      : std::nullopt;
}

void TranscriptionNotifier::reset()
{
    _stopStreaming();
    QObject::disconnect(m_frameCounter);
    setState(TranscriptionState{});
}

void TranscriptionNotifier::updateFromUpload(TranscriptionStatus status, std::optional<QString> errorMessage)
{
    TranscriptionState next = state();
    next.status = status;
    next.errorMessage = std::move(errorMessage);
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

void TranscriptionNotifier::_countFramesBeforeStreaming()
{
    QObject::disconnect(m_frameCounter);
    m_bytesBeforeStreaming = 0;
    if (!m_recorder)
        return;
    m_frameCounter =
        QObject::connect(m_recorder.get(), &AudioRecorder::audioFrame,
                         [this](const QByteArray &frame) { m_bytesBeforeStreaming += frame.size(); });
}

void TranscriptionNotifier::_enableStreaming()
{
    if (!m_recorder)
        return;
    m_streamingMode = true;
    // From here on the live controller has the frames: the two parts of the
    // recording meet exactly at this frame.
    QObject::disconnect(m_frameCounter);

    const SettingsState settings = m_settings();
    const std::optional<QString> prompt = _initialPrompt(settings);
    if (prompt)
        AppLogger::info(QStringLiteral("Using domain prompt for streaming (%1 chars)").arg(prompt->size()));
    auto live = std::make_shared<StreamingTranscriptionController>(
        prompt, languageOf(settings), TranscriptionQualitySettings::fromSettingsState(settings),
        m_transcription);
    StreamingTranscriptionController *source = live.get();
    m_liveResults = QObject::connect(
        source, &StreamingTranscriptionController::partialResult,
        [this, source](const StreamingTranscriptionResult &result) { _onLiveResult(result, source); });
    m_live = live;
    live->startStreaming(m_recorder.get());

    TranscriptionState next = state();
    next.isStreaming = true;
    _publish(std::move(next));
}

void TranscriptionNotifier::_onLiveResult(const StreamingTranscriptionResult &result,
                                          StreamingTranscriptionController *source)
{
    // A live result that cannot be shown is skipped: the final text is made
    // again from the whole recording at the end.
    std::optional<QString> text;
    try {
        text = _correct(TranscriptionCleaner::clean(result.mergedText), m_settings());
    } catch (const std::exception &error) {
        AppLogger::warning(QStringLiteral("Live transcription result skipped"), error);
    }
    if (!text)
        return;
    TranscriptionState next = state();
    next.partialText = *text;
    next.chunksCompleted = result.chunkIndex + 1;
    next.estimatedTotalChunks = source->estimatedTotalChunks();
    _publish(std::move(next));
}

void TranscriptionNotifier::_stopStreaming(const std::shared_ptr<StreamingTranscriptionController> &live)
{
    if (live && live != m_live) {
        live->dispose();
        return;
    }
    m_streamingMode = false;
    QObject::disconnect(m_liveResults);
    if (m_live)
        m_live->dispose();
    m_live.reset();
}

QCoro::Task<QString> TranscriptionNotifier::_finalizeLiveTranscription(QByteArray pcm, SettingsState settings)
{
    const auto self = shared_from_this();
    const std::shared_ptr<StreamingTranscriptionController> live = m_live;
    QElapsedTimer clock;
    clock.start();
    const std::optional<QString> language = languageOf(settings);
    const std::optional<QString> prompt = _initialPrompt(settings);
    const TranscriptionQualitySettings quality = TranscriptionQualitySettings::fromSettingsState(settings);

    // The audio the live controller never saw is recognised on its own, with
    // the first seconds the controller did see as overlap: a word spoken
    // across the switch is heard whole once, and the merger drops the words
    // both parts heard.
    const qint64 before = std::min<qint64>(m_bytesBeforeStreaming, pcm.size());
    const qint64 overlapBytes = ChunkingConfig().overlapSamples() * 2;
    const qint64 preBytes = before > 0 ? std::min<qint64>(before + overlapBytes, pcm.size()) : 0;

    std::exception_ptr failure;
    QString text;
    try {
        QString preStreaming;
        std::optional<QString> preFailure;
        if (preBytes > 0) {
            try {
                const QByteArray head = pcm.left(preBytes);
                // Only a stalled clock lets it grow past one run; then it
                // goes through chunks like any long audio.
                if (head.size() > WhisperLimits::maxBytesPerRun) {
                    QCoro::Task<std::pair<QString, double>> chunking =
                        _transcribeInChunks(head, prompt, language, quality);
                    const auto merged = co_await chunking;
                    preStreaming = merged.first.trimmed();
                } else {
                    QCoro::Task<TranscriptionResult> recognising = m_transcription->transcribe(
                        head, preBytes * 1000 / bytesPerSecond, prompt, language, quality);
                    const TranscriptionResult result = co_await recognising;
                    preStreaming = result.text.trimmed();
                }
                AppLogger::info(
                    QStringLiteral("Pre-streaming transcription: %1 chars").arg(preStreaming.size()));
            } catch (...) {
                preFailure = describeError(std::current_exception());
            }
            if (preFailure)
                AppLogger::error(QStringLiteral("Pre-streaming transcription failed"), *preFailure);
        }

        QCoro::Task<QString> finalizing = live->stopAndFinalize();
        const QString liveText = co_await finalizing;

        if (!preStreaming.isEmpty() && !liveText.isEmpty()) {
            text = TextMerger().merge(preStreaming, liveText);
            AppLogger::info(
                QStringLiteral("Merged pre-streaming (%1 chars) with streaming (%2 chars) = %3 chars")
                    .arg(preStreaming.size())
                    .arg(liveText.size())
                    .arg(text.size()));
        } else if (!preStreaming.isEmpty()) {
            text = preStreaming;
        } else {
            text = liveText;
        }
        // Nothing heard because recognition failed is not silence: an empty
        // text would have the recording discarded as a dictation without speech.
        const std::optional<QString> lastFailure = preFailure ? preFailure : live->lastFailure();
        if (text.trimmed().isEmpty() && lastFailure)
            throw AppException(QStringLiteral("Live transcription failed: ") + *lastFailure);

        text = _correct(TranscriptionCleaner::clean(text), settings);
        AppLogger::info(QStringLiteral("Streaming transcription finalized in %1ms: %2 characters")
                            .arg(clock.elapsed())
                            .arg(text.size()));
    } catch (...) {
        failure = std::current_exception();
    }
    _stopStreaming(live);
    if (failure)
        std::rethrow_exception(failure);

    TranscriptionState next = state();
    next.status = Status::completed;
    next.transcribedText = text;
    next.confidence = liveConfidence;
    next.transcriptionDurationMs = clock.elapsed();
    next.isStreaming = false;
    _publish(std::move(next));
    co_return text;
}
