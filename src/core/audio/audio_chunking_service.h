#pragma once

#include "core/audio/models/audio_chunk.h"
#include "core/audio/models/chunking_config.h"

#include <QByteArray>

#include <iterator>

// The chunks of one recording, made one at a time on request: only the chunk
// asked for holds a copy of its samples.
class AudioChunkSequence {
public:
    AudioChunkSequence(QByteArray audio, ChunkingConfig config);

    int count() const { return m_count; }
    qint64 sampleCount() const { return m_sampleCount; }
    // Chunk `index` (0 <= index < count()), its samples copied out of the audio.
    AudioChunk chunkAt(int index) const;

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = AudioChunk;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = AudioChunk;

        const_iterator(const AudioChunkSequence *sequence, int index)
            : m_sequence(sequence)
            , m_index(index)
        {}
        AudioChunk operator*() const { return m_sequence->chunkAt(m_index); }
        const_iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator==(const const_iterator &other) const { return m_index == other.m_index; }

    private:
        const AudioChunkSequence *m_sequence;
        int m_index;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_count}; }

private:
    QByteArray m_audio; // shared with the caller's buffer, not copied
    ChunkingConfig m_config;
    qint64 m_sampleCount;
    int m_count;
};

// Cuts audio in the recogniser's format (16-bit little-endian mono) into
// overlapping chunks: every chunk but the last is exactly the chunk length,
// every one but the first repeats the last overlap of the one before. Audio
// no longer than one chunk is one chunk, even when empty.
class AudioChunkingService {
public:
    explicit AudioChunkingService(ChunkingConfig config = {});

    const ChunkingConfig &config() const { return m_config; }
    // A trailing odd byte is not a sample and is left out.
    AudioChunkSequence splitIntoChunks(const QByteArray &audio) const;

private:
    ChunkingConfig m_config;
};
