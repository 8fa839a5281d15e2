#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

enum class ChunkingPhase { loading, chunking, transcribing, merging, completed, error };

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
};
