/*
 * Turns one audio file into a cleaned transcript. The loader's PCM goes to a single recognition
 * run when it fits the per-run byte limit, and to the chunked service otherwise. Both paths then
 * pass text and segments through the same cleaning and domain corrections. Segments are clipped to
 * the audio's length in the direct path and merged across chunks in the chunked one, then ordered
 * by the timeline helper. An empty final text becomes an error instead of a result.
 */
#include "file_transcriber.h"

#include "core/transcription/segment_timeline.h"
#include "core/whisper/domain/domain_corrections.h"
#include "core/whisper/whisper_limits.h"
#include "shared/utils/transcription_cleaner.h"

#include <QHash>

#include <algorithm>

namespace {

using std::chrono::milliseconds;

milliseconds durationOf(const QByteArray &pcm)
{
    // Bytes divided by bytes-per-sample give samples, and times 1000 over the sample rate give
    // milliseconds; multiplying before the last division keeps sub-second precision, and integer
    // division drops the rest. With 2-byte samples at 16000 Hz, 64000 bytes is 32000 samples,
    // which is 1000 ms.
    return milliseconds(qint64(pcm.size()) / WhisperLimits::bytesPerSample * 1000 /
                        WhisperLimits::sampleRate);
}

QString finished(const QString &text, const FileTranscriptionSetup &setup)
{
    const QString cleaned = TranscriptionCleaner::clean(text);
    // Corrections work on the already cleaned text, and only when the setup enables them.
    return setup.domainCorrections ? DomainCorrections::apply(cleaned, setup.domainId) : cleaned;
}

// The segments as the text is: cleaned, corrected, the empty ones left out.
QList<TranscriptSegment> finishedSegments(const QList<TranscriptSegment> &segments,
                                          const FileTranscriptionSetup &setup)
{
    QList<TranscriptSegment> out;
    for (TranscriptSegment segment : segments) {
        segment.text = finished(segment.text, setup);
        if (!segment.text.isEmpty())
            out.append(std::move(segment));
    }
    // The list is ordered after filtering, so the order of the input segments does not matter.
    return SegmentTimeline::ordered(out);
}

// The language most chunks were heard in; the first such on a tie.
QString mostCommonLanguage(const QList<ChunkTranscription> &chunks)
{
    QHash<QString, int> counts;
    QString best;
    for (const ChunkTranscription &chunk : chunks) {
        if (!chunk.language || chunk.language->isEmpty())
            continue;
        const int count = ++counts[*chunk.language];
        // A language takes the lead only by strictly passing the current best's count, so on a tie
        // the one that reached that count first stays. For de, en, en, de: en takes over at 2, and
        // de reaching 2 later does not replace it. With no usable language in any chunk the result
        // is empty.
        if (best.isEmpty() || count > counts.value(best))
            best = *chunk.language;
    }
    return best;
}

} // namespace

FileTranscriber::FileTranscriber(std::shared_ptr<AudioFileService> files,
                                 std::shared_ptr<UnifiedTranscriptionService> recogniser,
                                 std::shared_ptr<ChunkedTranscriptionService> chunked)
    : m_files(std::move(files))
    , m_recogniser(std::move(recogniser))
    , m_chunked(std::move(chunked))
{}

QCoro::Task<FileTranscript> FileTranscriber::transcribe(QString path, FileTranscriptionSetup setup,
                                                        ChunkListener onChunk)
{
    QCoro::Task<AudioFileResult> loading = m_files->loadAudioFileUnlimited(path);
    AudioFileResult audio = co_await loading;
    QByteArray pcm = std::move(audio.pcmData); // the only copy of the samples from here on
    FileTranscript transcript;
    // At exactly the limit the file still goes in one run; one byte more switches to chunking.
    if (pcm.size() <= WhisperLimits::maxBytesPerRun) {
        QCoro::Task<FileTranscript> recognising = _direct(std::move(pcm), setup);
        transcript = co_await recognising;
    } else {
        QCoro::Task<FileTranscript> recognising = _chunked(std::move(pcm), setup, std::move(onChunk));
        transcript = co_await recognising;
    }
    // This is checked after cleaning and corrections, so audio whose text cleans down to nothing
    // fails too.
    if (transcript.text.isEmpty())
        throw AppException(QStringLiteral("No speech detected"));
    co_return transcript;
}

QCoro::Task<FileTranscript> FileTranscriber::_direct(QByteArray pcm, FileTranscriptionSetup setup)
{
    const milliseconds duration = durationOf(pcm);
    QCoro::Task<TranscriptionResult> recognising =
        m_recogniser->transcribe(pcm, duration.count(), setup.initialPrompt, setup.language, setup.quality,
                                 RecognitionOptions{setup.segmentTimes, false});
    const TranscriptionResult result = co_await recognising;

    FileTranscript transcript;
    transcript.text = finished(result.text, setup);
    // The recogniser's detected language comes first, then the requested one, then an empty
    // string.
    transcript.language = result.language.value_or(setup.language.value_or(QString()));
    transcript.duration = duration;
    transcript.chunkCount = 1;
    // A window's last segment runs to the window's end, past shorter audio.
    QList<TranscriptSegment> segments = result.segments;
    for (TranscriptSegment &segment : segments) {
        segment.start = std::min(segment.start, duration);
        // Start is capped at the duration first so that the clamp's low bound never exceeds its
        // high bound; end then stays between start and duration.
        segment.end = std::clamp(segment.end, segment.start, duration);
    }
    transcript.segments = finishedSegments(segments, setup);
    co_return transcript;
}

QCoro::Task<FileTranscript> FileTranscriber::_chunked(QByteArray pcm, FileTranscriptionSetup setup,
                                                      ChunkListener onChunk)
{
    const milliseconds duration = durationOf(pcm);
    const int count = m_chunked->calculateChunkCount(pcm);
    QList<ChunkTranscription> chunks;
    ChunkedTranscriptionOptions options;
    options.segmentTimes = setup.segmentTimes;
    // The collector captures chunks by reference, which stays valid because the chunking task is
    // awaited in this same frame before chunks is read.
    options.onChunkTranscribed = [&chunks](const ChunkTranscription &chunk) { chunks.append(chunk); };
    const auto listener = [onChunk](const ChunkingProgress &progress) {
        // Only transcribing-phase updates reach the listener, and the zero-based chunk index is
        // turned into the 1-based number the listener expects.
        if (progress.phase == ChunkingPhase::transcribing && onChunk)
            onChunk(progress.currentChunk + 1, progress.totalChunks);
        return true;
    };
    QCoro::Task<ChunkingProgress> chunking = m_chunked->transcribeWithChunkingOptions(
        std::move(pcm), setup.initialPrompt, setup.language, setup.quality, listener, options);
    const ChunkingProgress last = co_await chunking;
    if (last.phase == ChunkingPhase::error)
        throw AppException(last.errorMessage.value_or(QStringLiteral("Chunked transcription failed")));

    FileTranscript transcript;
    transcript.text = finished(last.partialText.value_or(QString()), setup);
    // An explicit language wins over detection; value_or still evaluates mostCommonLanguage even
    // when a language was given.
    transcript.language = setup.language.value_or(mostCommonLanguage(chunks));
    transcript.duration = duration;
    // Takes the larger of the count computed up front and the number of chunks that reported back.
    transcript.chunkCount = std::max<int>(count, int(chunks.size()));
    transcript.segments = finishedSegments(SegmentTimeline::merge(chunks), setup);
    co_return transcript;
}
