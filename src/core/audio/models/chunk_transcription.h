#pragma once

#include "core/whisper/recognition_options.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// What one chunk of a long recording came out as. A failed chunk has empty
// text, confidence 0 and no language.
struct ChunkTranscription {
    int index = 0;
    QString text; // trimmed
    std::chrono::milliseconds startTime{0};
    std::chrono::milliseconds endTime{0};
    double confidence = 0.0;
    std::optional<QString> language{};
    // The recogniser's segments, times from the start of the whole audio;
    // empty when the chunk failed or segments were not asked for.
    QList<TranscriptSegment> segments{};

    bool operator==(const ChunkTranscription &) const = default;

    // ChunkTranscription(index: 0, text: "...", start: 0ms, end: 25000ms, confidence: 0.92),
    // a text past 50 characters cut to its first 50 and "...".
    QString toString() const;
};
