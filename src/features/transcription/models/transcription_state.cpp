/*
 * Turns transcription states into readable text for logs; absent optional fields print as "null",
 * and times print as ISO dates with milliseconds.
 */
#include "transcription_state.h"

#include "features/settings/models/settings_state.h"

namespace {

QString optionalText(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("null");
}

template <typename T>
QString optionalNumber(const std::optional<T> &value)
{
    return value ? QString::number(*value) : QStringLiteral("null");
}

QString optionalTime(const std::optional<QDateTime> &value)
{
    return value ? value->toString(Qt::ISODateWithMs) : QStringLiteral("null");
}

} // namespace

QString transcriptionStatusToString(TranscriptionStatus status)
{
    // Indexed by the enum's integer value, so the names must stay in the same order as
    // TranscriptionStatus is declared: idle is 0 and error is 4.
    static const char *const names[] = {"idle", "recording", "transcribing", "completed", "error"};
    return QStringLiteral("TranscriptionStatus.") + QLatin1String(names[static_cast<int>(status)]);
}

QString TranscriptionState::toString() const
{
    // The first arg call fills %1 to %9 in order and the second fills %10 to %14, so each group's
    // values must stay in placeholder order.
    return QStringLiteral("TranscriptionState(status: %1, transcribedText: %2, confidence: %3, language: %4, "
                          "errorMessage: %5, volumeLevel: %6, duration: %7ms, transcriptionDurationMs: %8, "
                          "startedAt: %9, updatedAt: %10, partialText: %11, chunksCompleted: %12, "
                          "estimatedTotalChunks: %13, isStreaming: %14)")
        .arg(transcriptionStatusToString(status), optionalText(transcribedText), formatReal(confidence),
             optionalText(language), optionalText(errorMessage), formatReal(volumeLevel),
             QString::number(duration.count()), optionalNumber(transcriptionDurationMs),
             optionalTime(startedAt))
        .arg(optionalTime(updatedAt), optionalText(partialText), QString::number(chunksCompleted),
             optionalNumber(estimatedTotalChunks),
             isStreaming ? QStringLiteral("true") : QStringLiteral("false"));
}
