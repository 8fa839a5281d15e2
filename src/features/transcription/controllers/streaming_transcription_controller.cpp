/*
 * Turns a stream of recorder frames into text chunk by chunk. Each frame goes into m_buffer, which
 * hands back a chunk once one is complete; chunks are queued and transcribed one at a time. Each
 * transcribed chunk's text is merged with all earlier results in chunk order and published as a
 * partial result. stopAndFinalize stops taking frames, flushes the buffer's remainder, waits until
 * the queue drains and returns the merged text. dispose ends everything at once and makes a
 * recognition still running drop its result.
 */
#include "streaming_transcription_controller.h"

#include "shared/utils/app_logger.h"
#include "shared/utils/async_delay.h"
#include "shared/utils/log_text.h"

#include <algorithm>
#include <cmath>

namespace {

// 16 kHz samples of two bytes each: 32000 bytes per second.
constexpr double bytesPerSecond = 2.0 * 16000;

std::chrono::milliseconds durationOf(qsizetype bytes)
{
    // Rounded to the nearest millisecond: a 3200-byte frame is 100 ms, and a 50-byte frame is
    // 1.5625 ms, which rounds to 2.
    return std::chrono::milliseconds(std::llround(double(bytes) / bytesPerSecond * 1000.0));
}

QString secondsOf(qsizetype bytes)
{
    return QString::number(double(bytes) / bytesPerSecond, 'f', 1);
}

} // namespace

StreamingTranscriptionController::StreamingTranscriptionController(
    std::optional<QString> initialPrompt, std::optional<QString> language,
    TranscriptionQualitySettings quality, std::shared_ptr<UnifiedTranscriptionService> transcription,
    RecognitionOptions options)
    : m_initialPrompt(std::move(initialPrompt))
    , m_language(std::move(language))
    , m_quality(quality)
    , m_options(options)
    , m_transcription(std::move(transcription))
{}

StreamingTranscriptionController::~StreamingTranscriptionController()
{
    QObject::disconnect(m_frames);
}

void StreamingTranscriptionController::startStreaming(AudioRecorder *frames)
{
    if (m_streaming) {
        AppLogger::warning(QStringLiteral("Streaming transcription already active"));
        return;
    }
    // All per-stream state is reset, so a controller stopped and started again begins with an
    // empty buffer, no results and zeroed counters.
    m_streaming = true;
    m_buffer.reset();
    m_results.clear();
    m_queue.clear();
    m_chunksTaken = 0;
    m_streamedDuration = std::chrono::milliseconds(0);
    m_failedChunks = 0;
    m_lastFailure.reset();
    // The recorder's signal carries frames only: it has no errors and no end.
    m_frames = QObject::connect(frames, &AudioRecorder::audioFrame, this,
                                [this](const QByteArray &frame) { _onFrame(frame); });
}

void StreamingTranscriptionController::_onFrame(const QByteArray &frame)
{
    // Every frame counts towards the streamed duration, even one that completes no chunk, so
    // estimatedTotalChunks reflects all the audio received.
    m_streamedDuration += durationOf(frame.size());
    std::optional<QByteArray> chunk = m_buffer.addFrame(frame);
    if (!chunk)
        return;
    AppLogger::info(QStringLiteral("Chunk %1 ready for transcription (%2s)")
                        .arg(m_buffer.chunkCount())
                        .arg(secondsOf(chunk->size())));
    _queueChunk(std::move(*chunk));
}

void StreamingTranscriptionController::_queueChunk(QByteArray chunk)
{
    m_queue.push_back(std::move(chunk));
    // The returned task is not awaited. If a chunk is already in progress, the call stops at the
    // loop test, and the running loop takes this chunk when it comes round.
    _processQueue();
}

// One chunk at a time, in arrival order; the loop goes on by itself until
// the queue is empty, so a long dictation never runs recognitions side by side.
QCoro::Task<> StreamingTranscriptionController::_processQueue()
{
    // self keeps the controller alive across the co_await, since the caller does not hold on to
    // this task.
    const auto self = shared_from_this();
    while (!m_closed && !m_inProgress && !m_queue.empty()) {
        const QByteArray chunk = m_queue.front();
        m_queue.pop_front();
        // Indices follow the order chunks are taken, which is their arrival order, so sorting by
        // index keeps the spoken order.
        const int index = m_chunksTaken++;
        AppLogger::info(QStringLiteral("Transcribing chunk %1...").arg(index));

        m_inProgress = true;
        std::optional<TranscriptionResult> result;
        std::exception_ptr failure;
        try {
            QCoro::Task<TranscriptionResult> recognising = m_transcription->transcribe(
                chunk, durationOf(chunk.size()).count(), m_initialPrompt, m_language, m_quality, m_options);
            result = co_await recognising;
        } catch (...) {
            failure = std::current_exception();
        }
        m_inProgress = false;
        // After dispose the result is neither appended nor published.
        if (m_closed)
            co_return; // disposed meanwhile: the text belongs to nobody

        // A failed chunk adds no entry to m_results, so the merge simply lacks its words.
        // m_lastFailure keeps only the latest message.
        if (!result) {
            // The chunk costs its own words only; the dictation goes on.
            m_lastFailure = describeError(failure);
            ++m_failedChunks;
            AppLogger::error(QStringLiteral("Chunk %1 transcription failed").arg(index), *m_lastFailure);
            continue;
        }
        m_results.append(ChunkResult{index, result->text, result->confidence, result->language});
        const QString merged = _mergeAll();
        AppLogger::info(
            QStringLiteral("Chunk %1 completed: %2").arg(index).arg(LogText::quoted(result->text)));
        _publish(index, merged);
    }
}

QString StreamingTranscriptionController::_mergeAll() const
{
    if (m_results.isEmpty())
        return QString();
    if (m_results.size() == 1)
        return m_results.first().text;
    QList<ChunkResult> sorted = m_results;
    // The results are sorted by index and folded from the left: texts A, B and C give
    // merge(merge(A, B), C).
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ChunkResult &a, const ChunkResult &b) { return a.chunkIndex < b.chunkIndex; });
    QString merged = sorted.first().text;
    for (qsizetype i = 1; i < sorted.size(); ++i)
        merged = m_merger.merge(merged, sorted.at(i).text);
    return merged;
}

void StreamingTranscriptionController::_publish(int chunkIndex, const QString &mergedText)
{
    // Publishing is silent after dispose, including from stopAndFinalize.
    if (m_closed)
        return;
    emit partialResult(StreamingTranscriptionResult{chunkIndex, mergedText});
}

QString StreamingTranscriptionController::currentMergedText() const
{
    return _mergeAll();
}

int StreamingTranscriptionController::estimatedTotalChunks() const
{
    return m_buffer.estimateTotalChunks(m_streamedDuration);
}

QCoro::Task<QString> StreamingTranscriptionController::stopAndFinalize()
{
    const auto self = shared_from_this();
    // Stopping a controller that is not streaming returns whatever has been merged so far, with a
    // warning.
    if (!m_streaming) {
        AppLogger::warning(QStringLiteral("Streaming transcription not active"));
        co_return currentMergedText();
    }
    m_streaming = false;
    // The frame connection is dropped before the flush, so no frame can arrive after the final
    // chunk has been taken.
    QObject::disconnect(m_frames);

    std::optional<QByteArray> last = m_buffer.flush();
    if (last) {
        AppLogger::info(QStringLiteral("Flushing final chunk (%1s)").arg(secondsOf(last->size())));
        _queueChunk(std::move(*last));
    }
    // The loop ends once nothing is in flight and the queue is empty, or on dispose. With one
    // chunk in flight and one queued, it waits in 50 ms steps while the running chain takes both.
    while (!m_closed && (m_inProgress || !m_queue.empty())) {
        if (!m_inProgress) {
            QCoro::Task<> processing = _processQueue();
            co_await processing;
        }
        // A chunk in flight finishes on its own chain, which then takes the
        // next one; look again shortly.
        QCoro::Task<> pause = delay(std::chrono::milliseconds(50));
        co_await pause;
    }

    const QString merged = _mergeAll();
    AppLogger::info(QStringLiteral("Streaming transcription complete: %1 chunks, %2 characters")
                        .arg(m_results.size())
                        .arg(merged.size()));
    // The final text is published once more under the last result's index. With no results,
    // nothing is published.
    if (!m_results.isEmpty())
        _publish(m_results.last().chunkIndex, merged);
    co_return merged;
}

void StreamingTranscriptionController::dispose()
{
    QObject::disconnect(m_frames);
    m_streaming = false;
    m_closed = true;
    // Clearing the results makes currentMergedText empty from now on.
    m_buffer.reset();
    m_results.clear();
    m_queue.clear();
}
