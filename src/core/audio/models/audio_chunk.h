#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>

// One piece of a long recording, with its own copy of the samples.
struct AudioChunk {
    QList<qint16> samples;
    int index = 0;
    std::chrono::milliseconds startTime{0}; // offset of the first sample in the whole audio
    std::chrono::milliseconds endTime{0};   // offset just past the last sample
    bool isLast = false;

    bool operator==(const AudioChunk &) const = default;

    std::chrono::milliseconds duration() const { return endTime - startTime; }
    // The samples as 16-bit little-endian PCM, the recogniser's input.
    QByteArray toBytes() const;

    // AudioChunk(index: 1, start: 22000ms, end: 47000ms, samples: 400000, isLast)
    QString toString() const;
};
