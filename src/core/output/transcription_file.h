#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The kind of audio a transcript came from.
enum class TranscriptionFileSource { liveRecording, fileUpload };

// The transcripts subfolder of a source kind: "Live" or "Files".
QString transcriptionFolderName(TranscriptionFileSource source);
// The header's "Type" text: "Live Recording" or "File Upload".
QString transcriptionTypeLabel(TranscriptionFileSource source);

// One listed transcript file.
struct TranscriptionFile {
    QString path;
    QString name;
    // When it was made (fileCreationTime): a rename keeps it.
    QDateTime created;
    QDateTime modified;
    qint64 size = 0;

    // "TranscriptionFile(<name>, <created as ISO-8601>)".
    QString toString() const;

    bool operator==(const TranscriptionFile &) const = default;
};

// What pairing a recording with its transcript needs from a transcript's header.
struct TranscriptionMetadata {
    std::optional<QString> sourceName;

    // Scans the header lines up to the "---" separator for "Source: ".
    static TranscriptionMetadata fromContent(const QString &content);

    bool operator==(const TranscriptionMetadata &) const = default;
};
