/*
 * Gives text forms of the upload state: the status names, the busy test, the chunk progress line,
 * and a debug string in which every absent optional reads "null".
 */
#include "upload_state.h"

#include "features/settings/models/settings_state.h"

#include <algorithm>

namespace {

QString optionalText(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("null");
}

QString optionalTime(const std::optional<QDateTime> &value)
{
    return value ? value->toString(Qt::ISODateWithMs) : QStringLiteral("null");
}

} // namespace

QString uploadStatusToString(UploadStatus status)
{
    // Indexed by the enum's value, so the names follow UploadStatus's declaration order: a status
    // added or moved there must be added or moved here at the same place.
    static const char *const names[] = {"idle",         "selecting", "loading",   "converting",
                                        "transcribing", "completed", "cancelled", "error"};
    return QStringLiteral("UploadStatus.") + QLatin1String(names[static_cast<int>(status)]);
}

bool UploadState::isBusy() const
{
    return status == UploadStatus::selecting || status == UploadStatus::loading ||
           status == UploadStatus::converting || status == UploadStatus::transcribing;
}

QString UploadState::chunkProgressMessage() const
{
    if (!isLongFile || totalChunks == 0)
        return QString();
    // Chunks count from 0, so currentChunk 2 of 5 reads "chunk 3 of 5". The min keeps currentChunk
    // 5 of 5, reported after the last chunk, at "chunk 5 of 5".
    return QStringLiteral("Transcribing chunk %1 of %2")
        .arg(std::min(currentChunk + 1, totalChunks))
        .arg(totalChunks);
}

QString UploadState::toString() const
{
    // The fields are filled in two halves, each numbering its placeholders from %1, so a new field
    // goes into one half with that half's next number. The audio duration prints as whole
    // milliseconds followed by "ms".
    return QStringLiteral(
               "UploadState(status: %1, filePath: %2, fileName: %3, progress: %4, audioDuration: %5, "
               "originalFormat: %6, originalSampleRate: %7, errorMessage: %8, startedAt: %9, ")
               .arg(uploadStatusToString(status), optionalText(filePath), optionalText(fileName),
                    formatReal(progress),
                    audioDuration ? QString::number(audioDuration->count()) + QStringLiteral("ms")
                                  : QStringLiteral("null"),
                    optionalText(originalFormat),
                    originalSampleRate ? QString::number(*originalSampleRate) : QStringLiteral("null"),
                    optionalText(errorMessage), optionalTime(startedAt)) +
           QStringLiteral(
               "updatedAt: %1, currentChunk: %2, totalChunks: %3, isLongFile: %4, savedFilePath: %5, "
               "partialText: %6)")
               .arg(optionalTime(updatedAt), QString::number(currentChunk), QString::number(totalChunks),
                    isLongFile ? QStringLiteral("true") : QStringLiteral("false"),
                    optionalText(savedFilePath), optionalText(partialText));
}
