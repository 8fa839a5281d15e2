/*
 * Slices 16-bit little-endian PCM into overlapping chunks on demand. The sequence keeps the byte
 * array and the config, and counts samples and chunks once. chunkAt copies only the requested
 * window of samples, with its millisecond offsets. The service only pairs its config with audio to
 * make a sequence.
 */
#include "audio_chunking_service.h"

#include "shared/utils/app_exception.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

std::chrono::milliseconds offsetTime(qint64 sampleOffset, int sampleRate)
{
    // Rounded to the nearest millisecond: sample 48000 at 16000 Hz is 3000 ms, and a single sample
    // (0.0625 ms) rounds to 0.
    return std::chrono::milliseconds(std::llround(double(sampleOffset) * 1000.0 / sampleRate));
}

} // namespace

AudioChunkSequence::AudioChunkSequence(QByteArray audio, ChunkingConfig config)
    : m_audio(std::move(audio))
    , m_config(config)
    , m_sampleCount(m_audio.size() / qsizetype(sizeof(qint16)))
    , m_count(config.calculateChunkCount(m_sampleCount))
{}

AudioChunk AudioChunkSequence::chunkAt(int index) const
{
    if (index < 0 || index >= m_count)
        throw ArgumentError(
            QStringLiteral("Chunk index %1 out of range (0 to %2)").arg(index).arg(m_count - 1));
    // Chunk i starts i steps in and runs one chunk length, cut at the end. With 25 s chunks
    // overlapping by 3 s at 16 kHz, chunk 1 covers samples 352000 to 752000, that is 22000 to
    // 47000 ms.
    const qint64 start = index * m_config.stepSamples();
    const qint64 end = std::min(start + m_config.chunkSamples(), m_sampleCount);

    AudioChunk chunk;
    chunk.samples.resize(end - start);
    // An empty chunk has no buffer, and the copy must not be given a null one.
    if (end > start)
        qFromLittleEndian<qint16>(m_audio.constData() + start * qsizetype(sizeof(qint16)), end - start,
                                  chunk.samples.data());
    chunk.index = index;
    chunk.startTime = offsetTime(start, m_config.sampleRate);
    chunk.endTime = offsetTime(end, m_config.sampleRate);
    // Last by index, or because it already reaches the final sample.
    chunk.isLast = index >= m_count - 1 || end >= m_sampleCount;
    return chunk;
}

AudioChunkingService::AudioChunkingService(ChunkingConfig config)
    : m_config(config)
{}

AudioChunkSequence AudioChunkingService::splitIntoChunks(const QByteArray &audio) const
{
    return AudioChunkSequence(audio, m_config);
}
