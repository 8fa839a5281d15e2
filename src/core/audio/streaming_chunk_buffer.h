#pragma once

#include "core/audio/models/chunking_config.h"

#include <QByteArray>

#include <chrono>
#include <optional>
#include <vector>

// Gathers live microphone samples and cuts them into the same overlapping
// windows as file chunking: a chunk as soon as 25 s are there, keeping its
// last 3 s as the start of the next one. Samples stay integers until a chunk
// is cut.
class StreamingChunkBuffer {
public:
    explicit StreamingChunkBuffer(ChunkingConfig config = ChunkingConfig());

    // Appends the frame's samples (16-bit little-endian; a stray odd byte is
    // ignored). Returns a chunk (PCM16 bytes) when one is complete.
    std::optional<QByteArray> addFrame(const QByteArray &frame);
    bool hasCompleteChunk() const;
    // What is left, as a last chunk; nothing when it is shorter than half a
    // second (the buffer is emptied either way).
    std::optional<QByteArray> flush();
    void reset();

    // How many chunks audio of this length gives (at least 1).
    int estimateTotalChunks(std::chrono::milliseconds duration) const;

    int chunkCount() const { return m_chunkCount; }
    qint64 bufferedSamples() const { return qint64(m_samples.size()); }

    qint64 chunkSamples() const { return m_config.chunkSamples(); }
    qint64 stepSamples() const { return m_config.stepSamples(); }
    qint64 overlapSamples() const { return m_config.overlapSamples(); }
    qint64 minFinalChunkSamples() const { return m_config.sampleRate / 2; }

private:
    QByteArray _bytesOf(qint64 samples) const;

    ChunkingConfig m_config;
    std::vector<qint16> m_samples;
    int m_chunkCount = 0;
};
