#pragma once

#include "core/output/transcription_file.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The transcript text file: its name and its content, written and read back.
namespace TranscriptionFormat {

// A source name made fit for a file name: last path component without its
// extension, characters that file systems refuse turned into "_", white space
// into single "-", one "-" trimmed at each end. May be empty.
QString sanitizeName(const QString &name);

// The file name a transcript gets when the user renames it to `newName`:
// the sanitised name ending in ".txt". None when nothing but ".txt" would be
// left ("", "   ", "---", ".txt"): that file would be hidden from the listing.
// Leading dots go for the same reason (".notes" gives "notes.txt").
std::optional<QString> renamedFileName(const QString &newName);

// "YYYY-MM-DD_HH-MM", the stamp at the end of a transcript's base name.
QString fileStamp(const QDateTime &time);

// "<base>_<stamp>.txt"; from the second attempt on the base carries "-<n>"
// so that a save never lands on an existing file.
QString fileName(const QString &base, const QString &stamp, int attempt = 1);

// The whole file: header, separator block, text and a final line end.
QString buildContent(const QString &text, const QString &sourceName, TranscriptionFileSource source,
                     const QDateTime &time, std::optional<double> durationSeconds,
                     std::optional<double> confidence);

// A transcript split for display: the header entries in file order and the
// body text.
struct DisplayParts {
    QList<std::pair<QString, QString>> header;
    QString body;

    bool operator==(const DisplayParts &) const = default;
};

DisplayParts parseForDisplay(const QString &content);

} // namespace TranscriptionFormat
