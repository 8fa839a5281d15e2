/*
 * Collects PCM16 frames as integer samples and cuts them into overlapping chunks. When the buffer
 * reaches chunkSamples, addFrame returns a chunk and drops only stepSamples from the front, so the
 * overlap stays as the start of the next chunk. flush returns whatever is left, and reset empties
 * everything. chunkCount counts the chunks from both addFrame and flush.
 */
#include "streaming_chunk_buffer.h"

#include <QtEndian>

#include <cmath>

StreamingChunkBuffer::StreamingChunkBuffer(ChunkingConfig config)
    : m_config(config)
{}

std::optional<QByteArray> StreamingChunkBuffer::addFrame(const QByteArray &frame)
{
    // Integer division drops a trailing odd byte: a 5-byte frame gives 2 samples.
    const qsizetype count = frame.size() / 2;
    const auto *bytes = reinterpret_cast<const uchar *>(frame.constData());
    m_samples.reserve(m_samples.size() + count);
    for (qsizetype i = 0; i < count; ++i)
        m_samples.push_back(qFromLittleEndian<qint16>(bytes + 2 * i));
    if (!hasCompleteChunk())
        return std::nullopt;
    const QByteArray chunk = _bytesOf(chunkSamples());
    // The chunk's last seconds stay: the next chunk starts with them, so that
    // a word on the cut is heard whole at least once.
    m_samples.erase(m_samples.begin(), m_samples.begin() + stepSamples());
    ++m_chunkCount;
    return chunk;
}

bool StreamingChunkBuffer::hasCompleteChunk() const
{
    return qint64(m_samples.size()) >= chunkSamples();
}

std::optional<QByteArray> StreamingChunkBuffer::flush()
{
    // At 16 kHz, a remainder under 8000 samples is thrown away; it is still cleared, so none of it
    // carries into the next recording.
    if (qint64(m_samples.size()) < minFinalChunkSamples()) {
        m_samples.clear();
        return std::nullopt;
    }
    const QByteArray chunk = _bytesOf(qint64(m_samples.size()));
    m_samples.clear();
    ++m_chunkCount;
    return chunk;
}

void StreamingChunkBuffer::reset()
{
    m_samples.clear();
    // Unlike flush, this also gives back the vector's capacity.
    m_samples.shrink_to_fit();
    m_chunkCount = 0;
}

int StreamingChunkBuffer::estimateTotalChunks(std::chrono::milliseconds duration) const
{
    const qint64 totalSamples = qint64(std::ceil(double(duration.count()) / 1000.0 * m_config.sampleRate));
    if (totalSamples <= chunkSamples())
        return 1;
    // This is ceiling division of the samples past the first overlap by the step. For example, 60
    // s at 16 kHz gives 960000 samples, and (960000 - 48000 + 351999) / 352000 = 3 chunks.
    return int((totalSamples - overlapSamples() + stepSamples() - 1) / stepSamples());
}

QByteArray StreamingChunkBuffer::_bytesOf(qint64 samples) const
{
    // Two bytes per sample, written little-endian from the front of the buffer.
    QByteArray bytes(samples * 2, Qt::Uninitialized);
    auto *out = reinterpret_cast<uchar *>(bytes.data());
    for (qint64 i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(m_samples[size_t(i)], out + 2 * i);
    return bytes;
}
