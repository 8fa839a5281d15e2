/*
 * Runs one audio-file transcription as a chain of coroutines. selectAndTranscribe or
 * transcribeFile resets the run and publishes it; _transcribe loads the audio and chooses _direct
 * or _chunked by the PCM size. Both paths end by saving a transcript file and a history row. Every
 * state change goes through _publish, which stamps updatedAt, and _mirror copies the status to the
 * transcription holder. An exception from loading or recognition reaches the catch in _transcribe
 * and becomes the error state through _fail. Save failures instead gather in m_saveProblems and
 * ride on a completed run as its error message.
 */
#include "upload_notifier.h"

#include "core/whisper/whisper_limits.h"
#include "shared/utils/app_exception.h"
#include "shared/utils/app_logger.h"
#include "shared/utils/error_for_user.h"
#include "shared/utils/log_text.h"
#include "shared/utils/transcription_cleaner.h"

#include <QElapsedTimer>

namespace {

// Confidence recorded for a chunked run that has none of its own (a stop).
constexpr double fallbackConfidence = 0.9;

// The setting "auto" passes no language; any other value passes as it is.
std::optional<QString> languageOf(const SettingsState &settings)
{
    if (settings.selectedLanguage == QLatin1String("auto"))
        return std::nullopt;
    return settings.selectedLanguage;
}

// Gives the text after the last '/': "/a/b.wav" gives "b.wav". A path without a slash comes back
// whole, because lastIndexOf gives -1 and mid then starts at 0.
QString fileNameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// One decimal for the logs: 12.345 gives "12.3".
QString seconds(double value)
{
    return QString::number(value, 'f', 1);
}

// Without a corrections function the text passes unchanged.
QString correctedText(const UploadRunContext &context, const QString &text)
{
    return context.correct ? context.correct(text) : text;
}

// Each known audio-file error type gets a fixed user message. `unknown` falls out of the switch to
// the generic line, which carries the error's own message.
QString messageFor(const AudioFileException &error)
{
    switch (error.type()) {
    case AudioFileErrorType::fileNotFound:
        return QStringLiteral("File not found. Please select a valid audio file.");
    case AudioFileErrorType::unsupportedFormat:
        return QStringLiteral("Unsupported format. Please use WAV, MP3, or FLAC files.");
    case AudioFileErrorType::invalidFile:
        return QStringLiteral("Invalid audio file. The file may be corrupted.");
    case AudioFileErrorType::conversionFailed:
        return QStringLiteral("Failed to convert audio. Please try a different file.");
    case AudioFileErrorType::unknown:
        break;
    }
    return QStringLiteral("Unknown error: ") + error.message();
}

} // namespace

UploadNotifier::UploadNotifier(Dependencies dependencies)
    : StateNotifier<UploadState>(UploadState{})
    , m_dependencies(std::move(dependencies))
{}

int UploadNotifier::addNoticeListener(NoticeListener listener)
{
    // Ids start at 1 and are never reused, since the counter only rises; removing an id that is
    // not there does nothing.
    const int id = ++m_lastNoticeListener;
    m_noticeListeners.emplace(id, std::move(listener));
    return id;
}

void UploadNotifier::removeNoticeListener(int id)
{
    m_noticeListeners.erase(id);
}

void UploadNotifier::_notice(const QString &message)
{
    const auto listeners = m_noticeListeners; // a listener may unsubscribe
    for (const auto &[id, listener] : listeners)
        listener(message);
}

// Returns true, after a warning and a notice, when a run is busy. Callers then return at once, so
// the running state is left untouched.
bool UploadNotifier::_refuseWhileBusy()
{
    if (!state().isBusy())
        return false;
    AppLogger::warning(QStringLiteral("File transcription refused: %1 is still being transcribed")
                           .arg(state().fileName.value_or(QStringLiteral("a file"))));
    _notice(busyNotice());
    return true;
}

void UploadNotifier::_publish(UploadState next)
{
    // Every state change in this notifier passes here, so updatedAt marks the last publication.
    next.updatedAt = QDateTime::currentDateTime();
    setState(std::move(next));
}

UploadState UploadNotifier::_freshRun(UploadStatus status) const
{
    // Progress and the audio fields (duration, format, sample rate) are not reset: they keep the
    // previous file's values until the new run sets them.
    return state().copyWith([status](UploadState &next) {
        next.status = status;
        next.filePath.reset();
        next.fileName.reset();
        next.errorMessage.reset();
        next.savedFilePath.reset();
        next.partialText.reset();
        next.startedAt = QDateTime::currentDateTime();
        next.currentChunk = 0;
        next.totalChunks = 0;
        next.isLongFile = false;
    });
}

QCoro::Task<std::optional<QString>> UploadNotifier::selectAndTranscribe()
{
    // Holds the notifier alive until the run ends, even if its owner drops it meanwhile.
    const auto self = shared_from_this();
    if (_refuseWhileBusy())
        co_return std::nullopt;
    // The per-run fields are reset before the first publication, so a stop or a save problem from
    // the previous run cannot leak into this one.
    m_cancelRequested = false;
    m_saveProblems.clear();
    m_source = TranscriptionFileSource::fileUpload;
    m_alwaysSave = false;
    _publish(_freshRun(UploadStatus::selecting));

    std::optional<QString> path;
    // Without a pickFile dependency, `path` stays none and the run goes back to idle as if the
    // dialog had been closed without a choice.
    if (m_dependencies.pickFile) {
        QCoro::Task<std::optional<QString>> picking = m_dependencies.pickFile();
        path = co_await picking;
    }
    // The notifier may have been disposed while the dialog was open; then nothing more is
    // published.
    if (!mounted())
        co_return std::nullopt;
    if (!path) {
        _publish(state().copyWith([](UploadState &next) { next.status = UploadStatus::idle; }));
        co_return std::nullopt;
    }

    const QString name = fileNameOf(*path);
    // Published in two steps: listeners first see the file's name while the status is still
    // selecting, then loading at 10%.
    _publish(state().copyWith([&](UploadState &next) {
        next.filePath = *path;
        next.fileName = name;
    }));
    AppLogger::info(QStringLiteral("Selected file: ") + name);
    _publish(state().copyWith([](UploadState &next) {
        next.status = UploadStatus::loading;
        next.progress = 0.1;
    }));
    AppLogger::info(QStringLiteral("Loading audio file: ") + *path);
    // The prefix goes only before messages for failures that are not audio-file errors.
    QCoro::Task<std::optional<QString>> running = _transcribe(*path, QStringLiteral("Upload failed: "));
    const std::optional<QString> text = co_await running;
    co_return text;
}

QCoro::Task<std::optional<QString>>
UploadNotifier::transcribeFile(QString path, TranscriptionFileSource source, bool alwaysSave)
{
    const auto self = shared_from_this();
    if (_refuseWhileBusy())
        co_return std::nullopt;
    m_cancelRequested = false;
    m_saveProblems.clear();
    m_source = source;
    m_alwaysSave = alwaysSave;
    // Selecting is skipped: the run starts at loading with the file already named.
    UploadState next = _freshRun(UploadStatus::loading);
    next.progress = 0.1;
    next.filePath = path;
    next.fileName = fileNameOf(path);
    _publish(std::move(next));
    AppLogger::info(QStringLiteral("Loading dropped file: ") + path);

    QCoro::Task<std::optional<QString>> running = _transcribe(path, QStringLiteral("Transcription failed: "));
    // The text is dropped. The caller gets the saved transcript's path, which stays none when the
    // run failed or wrote no file under the run's auto-save mode.
    co_await running;
    const std::optional<QString> saved = state().savedFilePath;
    co_return saved;
}

void UploadNotifier::cancelTranscription()
{
    // Only a transcribing run can be stopped. The flag is read only in the chunked progress
    // callback, so a single-run transcription goes on to its end.
    if (state().status != UploadStatus::transcribing)
        return;
    AppLogger::info(QStringLiteral("Stop requested for the file transcription"));
    m_cancelRequested = true;
}

QCoro::Task<std::optional<QString>> UploadNotifier::_transcribe(QString path, QString failurePrefix)
{
    const auto self = shared_from_this();
    std::exception_ptr failure;
    std::optional<QString> text;
    try {
        UploadRunContext context = m_dependencies.runContext();
        // This changes the run's own copy of the settings, so the stored auto-save setting is left
        // as it is.
        if (m_alwaysSave)
            context.settings.autoSaveMode = AutoSaveMode::all;
        QCoro::Task<AudioFileResult> loading = context.audioFiles->loadAudioFileUnlimited(path);
        const AudioFileResult audio = co_await loading;
        // If the notifier was disposed during the load, nothing is published and the run ends with
        // none.
        if (!mounted())
            co_return std::nullopt;

        _publish(state().copyWith([&](UploadState &next) {
            next.status = UploadStatus::converting;
            next.progress = 0.2;
            next.audioDuration = audio.duration;
            next.originalFormat = audio.format;
            next.originalSampleRate = audio.originalSampleRate;
        }));
        AppLogger::info(QStringLiteral("Audio loaded: %1s, format: %2, rate: %3Hz")
                            .arg(seconds(audio.durationSeconds()), audio.format)
                            .arg(audio.originalSampleRate));

        // The same limit as dictation: what one recognition run takes goes
        // in one run, anything longer in chunks.
        if (audio.pcmData.size() > WhisperLimits::maxBytesPerRun) {
            QCoro::Task<std::optional<QString>> chunked = _chunked(context, audio);
            text = co_await chunked;
        } else {
            QCoro::Task<std::optional<QString>> direct = _direct(context, audio);
            text = co_await direct;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // _fail publishes, so it runs only while mounted; a failure returns none either way.
    if (failure && mounted())
        _fail(failure, failurePrefix);
    if (failure)
        co_return std::nullopt;
    co_return text;
}

QCoro::Task<std::optional<QString>> UploadNotifier::_direct(const UploadRunContext &context,
                                                            const AudioFileResult &audio)
{
    const auto self = shared_from_this();
    _publish(state().copyWith([](UploadState &next) {
        next.status = UploadStatus::transcribing;
        next.progress = 0.5;
        next.isLongFile = false;
    }));
    _mirror(TranscriptionStatus::transcribing);

    const SettingsState &settings = context.settings;
    QElapsedTimer clock;
    clock.start();
    QCoro::Task<TranscriptionResult> recognising = context.transcription->transcribe(
        audio.pcmData, audio.duration.count(), context.initialPrompt, languageOf(settings),
        TranscriptionQualitySettings::fromSettingsState(settings));
    const TranscriptionResult result = co_await recognising;
    // Cleaning comes before the corrections. The elapsed time is taken after both, so it includes
    // them.
    const QString text = correctedText(context, TranscriptionCleaner::clean(result.text));
    const qint64 elapsed = clock.elapsed();
    if (!mounted())
        co_return std::nullopt;
    const QString fileName = state().fileName.value_or(QString());

    // Text that is empty after cleaning and correction ends the run in the error state, with no
    // file and no history row.
    if (text.isEmpty()) {
        AppLogger::warning(QStringLiteral("Transcription returned empty text for file: %1. Audio may be too "
                                          "quiet, too short, or contain only silence.")
                               .arg(fileName));
        const QString message = QStringLiteral("No speech detected in audio file. Please ensure the file "
                                               "contains clear speech and sufficient volume.");
        _publish(state().copyWith([&](UploadState &next) {
            next.status = UploadStatus::error;
            next.errorMessage = message;
        }));
        _mirror(TranscriptionStatus::error, QStringLiteral("No speech detected"));
        co_return std::nullopt;
    }
    AppLogger::info(
        QStringLiteral("Transcription complete in %1ms: %2").arg(elapsed).arg(LogText::quoted(text)));

    std::optional<QString> saved;
    // On this path only the "all" mode writes a file, whereas the chunked path writes one for any
    // mode but "none".
    if (settings.autoSaveMode == AutoSaveMode::all) {
        QCoro::Task<std::optional<QString>> saving =
            _saveTranscriptFile(context, text, audio.durationSeconds(), result.confidence);
        saved = co_await saving;
    }
    // The history row is written whether or not the file was saved, and carries the file's path
    // when it was. A chunk count of none marks the single-run path.
    QCoro::Task<> recording = _saveHistory(context, text, audio.duration.count(), result.language,
                                           result.confidence, std::nullopt, saved);
    co_await recording;
    if (!mounted())
        co_return std::nullopt;

    _publish(state().copyWith([&](UploadState &next) {
        next.status = UploadStatus::completed;
        next.progress = 1.0;
        next.savedFilePath = saved;
        // A save problem does not change the completed status. It only becomes the error message,
        // which is none when both saves went through.
        next.errorMessage = _saveProblem();
    }));
    _mirrorResult(text, elapsed, result.language, result.confidence);
    co_return text;
}

QCoro::Task<std::optional<QString>> UploadNotifier::_chunked(const UploadRunContext &context,
                                                             const AudioFileResult &audio)
{
    const auto self = shared_from_this();
    // Counted before the run, so the first published state already shows the total.
    const int chunkCount = context.chunked->calculateChunkCount(audio.pcmData);
    _publish(state().copyWith([&](UploadState &next) {
        next.status = UploadStatus::transcribing;
        next.progress = 0.3;
        next.currentChunk = 0;
        next.totalChunks = chunkCount;
        next.isLongFile = true;
    }));
    _mirror(TranscriptionStatus::transcribing);

    const SettingsState &settings = context.settings;
    AppLogger::info(QStringLiteral("Transcribing long audio (%1s) in %2 chunks...")
                        .arg(seconds(audio.durationSeconds()))
                        .arg(chunkCount));
    QElapsedTimer clock;
    clock.start();

    bool cancelled = false;
    std::optional<QString> text;
    std::optional<double> confidence;
    std::optional<QString> chunkFailure;
    // Captures by reference: `text`, `confidence`, `cancelled` and `chunkFailure` are how the
    // callback hands its results back after the await.
    const auto onProgress = [&](const ChunkingProgress &record) {
        if (!mounted())
            return false; // the window is gone: stop rather than work for nobody
        // A stop keeps the partial text of the chunks done so far. The log's chunk count is the
        // last published one.
        if (m_cancelRequested) {
            AppLogger::info(
                QStringLiteral("Transcription cancelled after %1 chunks").arg(state().currentChunk));
            text = record.partialText;
            cancelled = true;
            return false;
        }
        _publish(state().copyWith([&](UploadState &next) {
            // Chunk progress fills the range from 30% to 95%: a record progress of 0.5 gives 0.5 ×
            // 0.65 + 0.3 = 0.625.
            next.progress = record.progress * 0.65 + 0.3;
            next.currentChunk = record.currentChunk;
            // A record without a total (below 1) keeps the count computed before the run.
            next.totalChunks = record.totalChunks >= 1 ? record.totalChunks : chunkCount;
            next.partialText = record.partialText;
        }));
        AppLogger::debug(QStringLiteral("Chunk progress: %1/%2 (%3%)")
                             .arg(record.currentChunk + 1)
                             .arg(record.totalChunks)
                             .arg(qRound(record.progress * 100)));
        // A completed record carries the final text and the aggregated confidence. An error record
        // is only remembered here.
        if (record.phase == ChunkingPhase::completed) {
            text = record.partialText;
            confidence = record.aggregatedConfidence;
        } else if (record.phase == ChunkingPhase::error) {
            chunkFailure = record.errorMessage.value_or(QStringLiteral("Chunked transcription failed"));
        }
        return true;
    };
    QCoro::Task<ChunkingProgress> chunking = context.chunked->transcribeWithChunking(
        audio.pcmData, context.initialPrompt, languageOf(settings),
        TranscriptionQualitySettings::fromSettingsState(settings), onProgress);
    co_await chunking;
    if (!mounted())
        co_return std::nullopt;
    // The error is thrown only after chunking has returned; from here it reaches the catch in
    // _transcribe and then _fail.
    if (chunkFailure)
        throw AppException(*chunkFailure);

    // A run that ended with neither a completed record nor a stop gives empty text here.
    const QString cleaned = correctedText(context, TranscriptionCleaner::clean(text.value_or(QString())));
    const qint64 elapsed = clock.elapsed();
    if (cancelled)
        AppLogger::info(
            QStringLiteral("Chunked transcription cancelled after %1ms: %2 characters of partial text")
                .arg(elapsed)
                .arg(cleaned.size()));
    else
        AppLogger::info(QStringLiteral("Chunked transcription complete in %1ms: %2 characters")
                            .arg(elapsed)
                            .arg(cleaned.size()));

    // A stopped run keeps no file: the text is only part of the audio.
    std::optional<QString> saved;
    // Empty text writes no file either, and neither does the "none" mode.
    if (!cancelled && !cleaned.isEmpty() && settings.autoSaveMode != AutoSaveMode::none) {
        QCoro::Task<std::optional<QString>> saving =
            _saveTranscriptFile(context, cleaned, audio.durationSeconds(), confidence);
        saved = co_await saving;
    }
    // The same value goes to the history row and to the holder, so they record one confidence.
    const double recorded = confidence.value_or(fallbackConfidence);
    if (!cleaned.isEmpty()) {
        // A stopped run records the chunk count reached in the last published state; a finished
        // one records the count computed before the run.
        const int chunksDone = cancelled ? state().currentChunk : chunkCount;
        QCoro::Task<> recording =
            _saveHistory(context, cleaned, audio.duration.count(), std::nullopt, recorded, chunksDone, saved);
        co_await recording;
    }
    if (!mounted())
        co_return std::nullopt;

    _publish(state().copyWith([&](UploadState &next) {
        // Set even for empty text: a stop before any text reads cancelled, and an empty finished
        // run reads completed with no history row.
        next.status = cancelled ? UploadStatus::cancelled : UploadStatus::completed;
        next.progress = 1.0;
        next.savedFilePath = saved;
        next.errorMessage = _saveProblem();
    }));
    // Empty text returns the transcription holder to idle instead of showing a result.
    if (cleaned.isEmpty()) {
        _mirror(TranscriptionStatus::idle);
        co_return std::nullopt;
    }
    _mirrorResult(cleaned, elapsed, std::nullopt, recorded);
    co_return cleaned;
}

QCoro::Task<std::optional<QString>> UploadNotifier::_saveTranscriptFile(const UploadRunContext &context,
                                                                        QString text, double durationSeconds,
                                                                        std::optional<double> confidence)
{
    const auto self = shared_from_this();
    // The chosen file's name goes to the service as the source name, or "audio" when no name is
    // known.
    const QString sourceName = state().fileName.value_or(QStringLiteral("audio"));
    std::optional<QString> saved;
    std::exception_ptr failure;
    try {
        QCoro::Task<QString> saving = context.transcriptFiles->saveTranscription(text, sourceName, m_source,
                                                                                 durationSeconds, confidence);
        saved = co_await saving;
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed write is logged and kept as a save problem; the run goes on without a saved path.
    if (failure) {
        AppLogger::warning(QStringLiteral("Failed to save transcription file: ") + describeError(failure));
        m_saveProblems.append(QStringLiteral("Transcript not saved: ") + ErrorForUser::reason(failure));
        co_return std::nullopt;
    }
    AppLogger::info(QStringLiteral("Transcription saved to: ") + *saved);
    // transcriptSaved runs only after a successful write.
    if (m_dependencies.transcriptSaved)
        m_dependencies.transcriptSaved();
    co_return saved;
}

QCoro::Task<> UploadNotifier::_saveHistory(const UploadRunContext &context, QString text, qint64 durationMs,
                                           std::optional<QString> language, double confidence,
                                           std::optional<int> chunkCount,
                                           std::optional<QString> savedFilePath)
{
    const auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        QCoro::Task<TranscriptionRecord> saving = context.history->saveTranscription(
            text, durationMs, TranscriptionSource::fileUpload, state().fileName, language, confidence,
            chunkCount, savedFilePath);
        co_await saving;
    } catch (...) {
        failure = std::current_exception();
    }
    // The history service's notice is taken whether or not the save threw, so it joins the run's
    // save problems either way.
    if (const std::optional<QString> notice = context.history->takeNotice())
        m_saveProblems.append(*notice);
    if (failure) {
        AppLogger::warning(QStringLiteral("Failed to save to history: ") + describeError(failure));
        m_saveProblems.append(QStringLiteral("Not saved in the history: ") + ErrorForUser::reason(failure));
    }
}

std::optional<QString> UploadNotifier::_saveProblem() const
{
    // Problems are joined one per line: a transcript failure and a history failure give two lines.
    if (m_saveProblems.isEmpty())
        return std::nullopt;
    return m_saveProblems.join(QLatin1Char('\n'));
}

void UploadNotifier::_fail(std::exception_ptr failure, const QString &prefix)
{
    QString message;
    try {
        // Rethrown to sort the failure. Audio-file errors get their fixed message without the
        // prefix; anything else gets the prefix and its description.
        std::rethrow_exception(failure);
    } catch (const AudioFileException &error) {
        message = messageFor(error);
        AppLogger::error(QStringLiteral("Audio file error: ") + error.message());
    } catch (...) {
        message = prefix + describeError(failure);
        AppLogger::error(QStringLiteral("File transcription failed"), describeError(failure));
    }
    // The file's path and name stay, so the user sees which file failed.
    _publish(state().copyWith([&](UploadState &next) {
        next.status = UploadStatus::error;
        next.errorMessage = message;
    }));
    // The holder gets the same message as the upload state.
    _mirror(TranscriptionStatus::error, message);
}

void UploadNotifier::_mirror(TranscriptionStatus status, std::optional<QString> errorMessage)
{
    // Reporting is optional: with no dependency, or no holder at the moment, nothing is reported.
    // A std::exception from the holder is only logged, so a failing report does not fail the run.
    if (!m_dependencies.transcriptionState)
        return;
    try {
        if (const auto holder = m_dependencies.transcriptionState())
            holder->updateFromUpload(status, std::move(errorMessage));
    } catch (const std::exception &error) {
        AppLogger::warning(QStringLiteral("Could not report the file transcription's progress"), error);
    }
}

void UploadNotifier::_mirrorResult(const QString &text, qint64 processingMs, std::optional<QString> language,
                                   double confidence)
{
    if (!m_dependencies.transcriptionState)
        return;
    // The same rules as _mirror: no holder means no report, and a std::exception is only logged.
    try {
        if (const auto holder = m_dependencies.transcriptionState())
            holder->updateFromUploadResult(text, processingMs, std::move(language), confidence);
    } catch (const std::exception &error) {
        AppLogger::warning(QStringLiteral("Could not report the file transcription's result"), error);
    }
}
