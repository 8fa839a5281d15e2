#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// Where a history record's audio came from; stored as the value's name.
enum class TranscriptionSource { fileUpload, liveRecording };

// "fileUpload" or "liveRecording": the stored form.
QString transcriptionSourceName(TranscriptionSource source);
// "TranscriptionSource.fileUpload" and so on.
QString transcriptionSourceToString(TranscriptionSource source);

// A timed part of a transcript. Declared for the record's segment list, which
// stays empty for now.
struct TranscriptionSegment {
    QString text;
    qint64 startMs = 0;
    qint64 endMs = 0;

    bool operator==(const TranscriptionSegment &) const = default;
    QString toString() const;
    QJsonObject toJson() const;
};

// One saved row of the transcription history, as the save returns it.
struct TranscriptionRecord {
    QString id;
    QString text;
    QDateTime timestamp; // local time
    qint64 durationMs = 0;
    TranscriptionSource source = TranscriptionSource::fileUpload;
    std::optional<QString> originalFileName;
    std::optional<QString> language;
    double confidence = 0.0;
    std::optional<int> chunkCount;
    std::optional<QString> savedFilePath;
    QList<TranscriptionSegment> segments;

    bool operator==(const TranscriptionRecord &) const = default;

    // "TranscriptionRecord(id: ..., text: ..., ..., segments: [])".
    QString toString() const;
    // A JSON object text, keys in declaration order; the timestamp as ISO-8601 text.
    QString toJson() const;
};
