/*
 * Gives RecordingFile a one-line text form for logs and test output, with every field named and
 * absent optionals shown as "null".
 */
#include "recording_file.h"

namespace {

QString text(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

QString RecordingFile::toString() const
{
    // A duration of 1500 ms prints as "1500ms"; the count is whole milliseconds with no unit
    // conversion.
    const QString shownDuration =
        duration ? QString::number(duration->count()) + QStringLiteral("ms") : QStringLiteral("null");
    return QStringLiteral("RecordingFile(filePath: %1, fileName: %2, sizeBytes: %3, createdAt: %4, "
                          "modifiedAt: %5, duration: %6, hasTranscription: %7, transcriptionPath: %8, "
                          "isOrphaned: %9, needsRecovery: %10)")
        .arg(filePath, fileName, QString::number(sizeBytes), createdAt.toString(Qt::ISODateWithMs),
             modifiedAt.toString(Qt::ISODateWithMs), shownDuration, text(hasTranscription),
             transcriptionPath.value_or(QStringLiteral("null")), text(isOrphaned), text(needsRecovery));
}
