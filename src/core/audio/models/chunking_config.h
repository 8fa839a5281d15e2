#pragma once

#include <QString>

// How long audio is cut: 25-second chunks, each repeating the last 3 seconds
// of the one before, so that the merger can find the words both heard.
struct ChunkingConfig {
    int chunkDurationSeconds = 25;
    int overlapDurationSeconds = 3;
    int sampleRate = 16000;

    bool operator==(const ChunkingConfig &) const = default;

    int stepDurationSeconds() const { return chunkDurationSeconds - overlapDurationSeconds; }
    qint64 chunkSamples() const { return qint64(chunkDurationSeconds) * sampleRate; }
    qint64 stepSamples() const { return qint64(stepDurationSeconds()) * sampleRate; }
    qint64 overlapSamples() const { return qint64(overlapDurationSeconds) * sampleRate; }

    // The number of chunks audio of `totalSamples` samples is cut into
    // (one at least, even for no samples).
    int calculateChunkCount(qint64 totalSamples) const;

    // ChunkingConfig(chunk: 25s, overlap: 3s, step: 22s, rate: 16000Hz)
    QString toString() const;
};
