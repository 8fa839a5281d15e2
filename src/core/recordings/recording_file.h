#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

// One recording in the recordings folder, as the listing describes it.
struct RecordingFile {
    QString filePath;
    QString fileName;
    qint64 sizeBytes = 0;
    // The status-change time, the nearest the file system has to a creation time.
    QDateTime createdAt;
    QDateTime modifiedAt;
    // From the WAV header; none for MP3 and FLAC and when it cannot be worked out.
    std::optional<std::chrono::milliseconds> duration;
    bool hasTranscription = false;
    std::optional<QString> transcriptionPath;
    // The WAV header was never completed (a recording cut off by a crash).
    bool isOrphaned = false;
    // Always equal to isOrphaned.
    bool needsRecovery = false;

    // "RecordingFile(filePath: ..., ..., needsRecovery: ...)".
    QString toString() const;

    bool operator==(const RecordingFile &) const = default;
};
