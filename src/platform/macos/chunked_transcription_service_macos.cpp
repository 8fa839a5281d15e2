/*
 * Transcribes long audio by splitting it into chunks, recognising them one after another, and
 * merging their texts. Progress goes to a listener that can cancel. One local lambda builds every
 * progress record and remembers the latest, and that record is what each exit returns: completed,
 * cancelled or error. A chunk that fails is stored as an empty result and counted. The call ends
 * in the error phase only when every chunk failed or something outside the per-chunk step throws.
 * Segment times are moved to whole-audio time before the merger sees them.
 */
#include "chunked_transcription_service_macos.h"

#include "shared/utils/app_logger.h"
#include "shared/utils/log_text.h"

#include <QElapsedTimer>

#include <algorithm>

#include <cmath>
#include <exception>

namespace {

// A chunk's segments moved from the chunk's own time to the whole audio's,
// ending no later than the chunk does (a window's last segment runs to the
// window's end, past a shorter chunk).
QList<TranscriptSegment> inWholeAudio(const QList<TranscriptSegment> &segments, const AudioChunk &chunk)
{
    QList<TranscriptSegment> moved;
    moved.reserve(segments.size());
    for (const TranscriptSegment &segment : segments) {
        // Example: for a chunk spanning 25000–50000 ms, a segment at 24000–27000 becomes start
        // 49000 and end clamp(52000, 49000, 50000) = 50000. A segment starting past the chunk's
        // end collapses to zero length at that end.
        const auto start = std::min(chunk.startTime + segment.start, chunk.endTime);
        const auto end = std::clamp(chunk.startTime + segment.end, start, chunk.endTime);
        moved.append(TranscriptSegment{start, end, segment.text});
    }
    return moved;
}

} // namespace

ChunkedTranscriptionServiceMacOS::ChunkedTranscriptionServiceMacOS(
    std::shared_ptr<UnifiedTranscriptionService> recogniser, std::shared_ptr<AudioChunkingService> chunker,
    std::shared_ptr<TextMerger> merger, ChunkingConfig config)
    : m_recogniser(std::move(recogniser))
    , m_chunker(std::move(chunker))
    , m_merger(std::move(merger))
    , m_config(config)
{}

int ChunkedTranscriptionServiceMacOS::calculateChunkCount(const QByteArray &audio) const
{
    // The sample count assumes 2-byte samples; integer division ignores an odd trailing byte.
    return m_config.calculateChunkCount(audio.size() / qsizetype(sizeof(qint16)));
}

QCoro::Task<ChunkingProgress> ChunkedTranscriptionServiceMacOS::transcribeWithChunking(
    QByteArray audio, std::optional<QString> initialPrompt, std::optional<QString> language,
    TranscriptionQualitySettings quality, ProgressListener onProgress)
{
    // Delegates with default options, so no segment-time request and no per-chunk callback.
    return transcribeWithChunkingOptions(std::move(audio), std::move(initialPrompt), std::move(language),
                                         quality, std::move(onProgress), ChunkedTranscriptionOptions{});
}

QCoro::Task<ChunkingProgress> ChunkedTranscriptionServiceMacOS::transcribeWithChunkingOptions(
    QByteArray audio, std::optional<QString> initialPrompt, std::optional<QString> language,
    TranscriptionQualitySettings quality, ProgressListener onProgress, ChunkedTranscriptionOptions options)
{
    // Own references: the registry may replace this service while a long
    // transcription is still running.
    const std::shared_ptr<UnifiedTranscriptionService> recogniser = m_recogniser;
    const std::shared_ptr<AudioChunkingService> chunker = m_chunker;
    const std::shared_ptr<TextMerger> merger = m_merger;

    // The wall-clock start is stamped into every record, while the monotonic clock drives the
    // remaining-time estimate and the final log.
    const QDateTime startedAt = QDateTime::currentDateTime();
    QElapsedTimer clock;
    clock.start();

    // Overwritten by each report, so every exit path can return the most recent record.
    ChunkingProgress last;
    // Hands one record to the listener; false when the listener has cancelled.
    const auto report = [&](ChunkingPhase phase, int current, int total, double progress,
                            std::optional<QString> partialText = std::nullopt,
                            std::optional<std::chrono::milliseconds> remaining = std::nullopt,
                            std::optional<double> confidence = std::nullopt,
                            std::optional<QString> errorMessage = std::nullopt) {
        last = ChunkingProgress{
            phase,     current,   total,     progress, std::move(partialText), std::move(errorMessage),
            startedAt, remaining, confidence};
        // With no listener the run is never cancelled.
        return !onProgress || onProgress(last);
    };
    // Returns the last record unchanged, so its phase shows where cancellation happened.
    const auto cancelledAt = [&] {
        AppLogger::info(
            QStringLiteral("Chunked transcription cancelled (%1)").arg(chunkingPhaseToString(last.phase)));
        return last;
    };

    // Progress runs 0 at loading, 0.05 at chunking, 0.05–0.95 while transcribing, 0.95 at merging
    // and 1.0 when completed.
    if (!report(ChunkingPhase::loading, 0, 0, 0.0))
        co_return cancelledAt();
    AppLogger::info(QStringLiteral("Starting chunked transcription: %1 bytes").arg(audio.size()));
    if (!report(ChunkingPhase::chunking, 0, 0, 0.05))
        co_return cancelledAt();

    std::optional<QString> failure;
    try {
        const AudioChunkSequence chunks = chunker->splitIntoChunks(audio);
        const int count = chunks.count();
        AppLogger::info(QStringLiteral("Split audio into %1 chunks").arg(count));

        QList<ChunkTranscription> results;
        QStringList partialTexts;
        std::optional<QString> lastChunkError;
        int failedChunks = 0;
        for (int i = 0; i < count; ++i) {
            const AudioChunk chunk = chunks.chunkAt(i);
            const QByteArray bytes = chunk.toBytes();
            std::optional<std::chrono::milliseconds> remaining;
            // The estimate is the mean time per finished chunk times the chunks left. For example,
            // 20000 ms after 4 of 10 chunks gives 5000 × 6 = 30000 ms. No estimate is given before
            // the first chunk finishes.
            if (i > 0)
                remaining =
                    std::chrono::milliseconds(std::llround(double(clock.elapsed()) / i * (count - i)));
            // For example, i = 4 of 10 chunks gives 4/10 × 0.9 + 0.05 = 0.41. The partial text is
            // the non-empty chunk texts so far, joined by spaces.
            if (!report(ChunkingPhase::transcribing, i, count, double(i) / count * 0.9 + 0.05,
                        partialTexts.join(QLatin1Char(' ')), remaining))
                co_return cancelledAt();
            AppLogger::debug(QStringLiteral("Transcribing chunk %1/%2 (%3ms - %4ms)")
                                 .arg(i + 1)
                                 .arg(count)
                                 .arg(chunk.startTime.count())
                                 .arg(chunk.endTime.count()));

            std::optional<TranscriptionResult> result;
            std::exception_ptr chunkError;
            try {
                // The task is made in a statement of its own: g++ 12 destroys
                // temporaries in a co_await expression too early.
                // A 25-second chunk needs no 30-second encoder pass: the
                // encoder covers the chunk's own audio and a little more.
                const RecognitionOptions recognition{options.segmentTimes, true};
                QCoro::Task<TranscriptionResult> recognising = recogniser->transcribe(
                    bytes, chunk.duration().count(), initialPrompt, language, quality, recognition);
                result = co_await recognising;
            } catch (...) {
                chunkError = std::current_exception();
            }

            if (result) {
                const QString text = result->text.trimmed();
                // A successful chunk keeps its index, times, confidence and language, with its
                // segments moved to whole-audio time.
                results.append(ChunkTranscription{i, text, chunk.startTime, chunk.endTime, result->confidence,
                                                  result->language, inWholeAudio(result->segments, chunk)});
                if (!text.isEmpty())
                    partialTexts.append(text);
                AppLogger::debug(
                    QStringLiteral("Chunk %1 transcribed: \"%2...\"").arg(i + 1).arg(LogText::shown(text)));
            } else {
                // One bad chunk costs its own words, never the whole transcript.
                const QString error = describeError(chunkError);
                AppLogger::error(QStringLiteral("Error transcribing chunk %1").arg(i + 1), error);
                // The failed chunk keeps its index and times, with empty text and zero confidence,
                // so the results still hold one entry per chunk for the merger.
                results.append(
                    ChunkTranscription{i, QString(), chunk.startTime, chunk.endTime, 0.0, std::nullopt, {}});
                lastChunkError = error;
                ++failedChunks;
            }
            // The callback sees each chunk's record in order, failed or not, right after it is
            // stored.
            if (options.onChunkTranscribed)
                options.onChunkTranscribed(results.constLast());
        }

        // Nothing was recognised at all: an empty "completed" would read as
        // silence and the caller would discard the recording.
        if (count > 0 && failedChunks == count) {
            AppLogger::error(QStringLiteral("Chunked transcription failed: all %1 chunks failed").arg(count),
                             lastChunkError.value_or(QString()));
            // The listener's answer is ignored here; the error record is returned either way.
            report(ChunkingPhase::error, 0, 0, 0.0, std::nullopt, std::nullopt, std::nullopt,
                   QStringLiteral("Transcription failed: ") + lastChunkError.value_or(QString()));
            co_return last;
        }

        // Zero chunks skip the all-failed check and reach here, merging an empty list.
        if (!report(ChunkingPhase::merging, count, count, 0.95, partialTexts.join(QLatin1Char(' '))))
            co_return cancelledAt();
        AppLogger::info(QStringLiteral("Merging %1 chunk transcriptions").arg(count));
        // Text and average confidence come from all results, including the empty entries of failed
        // chunks.
        const QString text = merger->mergeChunks(results);
        const double confidence = merger->calculateAverageConfidence(results);
        AppLogger::info(QStringLiteral("Chunked transcription complete: %1 chars, %2ms, confidence: %3")
                            .arg(text.size())
                            .arg(clock.elapsed())
                            .arg(QString::number(confidence, 'f', 2)));
        report(ChunkingPhase::completed, count, count, 1.0, text, std::nullopt, confidence);
        co_return last;
    } catch (...) {
        // Anything thrown outside the per-chunk try lands here, such as splitting, the listener,
        // the per-chunk callback or the merger.
        failure = describeError(std::current_exception());
    }

    AppLogger::error(QStringLiteral("Chunked transcription failed"), *failure);
    report(ChunkingPhase::error, 0, 0, 0.0, std::nullopt, std::nullopt, std::nullopt,
           QStringLiteral("Transcription failed: ") + *failure);
    co_return last;
}
