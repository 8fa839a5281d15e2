#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

enum class ChunkingPhase { loading, chunking, transcribing, merging, completed, error };

// "ChunkingPhase.transcribing"
QString chunkingPhaseToString(ChunkingPhase phase);

// Where a chunked transcription stands; the completed record carries the
// merged text and the mean confidence.
struct ChunkingProgress {
    ChunkingPhase phase = ChunkingPhase::loading;
    int currentChunk = 0;
    int totalChunks = 0;
    double progress = 0.0;
    std::optional<QString> partialText;
    std::optional<QString> errorMessage;
    std::optional<QDateTime> startedAt;
    std::optional<std::chrono::milliseconds> estimatedTimeRemaining;
    std::optional<double> aggregatedConfidence;

    bool operator==(const ChunkingProgress &) const = default;
    // ChunkingProgress(phase: ChunkingPhase.transcribing, currentChunk: 1, totalChunks: 3, progress: 0.35,
    // partialText: ..., errorMessage: null, startedAt: <ISO time>, estimatedTimeRemaining: 1200ms,
    // aggregatedConfidence: null)
    QString toString() const;
};

size_t qHash(const ChunkingProgress &progress, size_t seed = 0);
