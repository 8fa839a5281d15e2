/*
 * Formats recording states for logs, decides which status changes are allowed and which state
 * records break the rules, and turns raw PCM16 frames into display waveforms. validateTransition
 * asks canTransition, logs every step and throws StateError on a refused one. validateState throws
 * only for hard rules and logs the soft ones.
 */
#include "recording_state.h"

#include "features/settings/models/settings_state.h"
#include "shared/utils/app_exception.h"
#include "shared/utils/app_logger.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

// An empty optional prints "null"; otherwise show formats the value, so each field passes its own
// formatter.
template <typename T>
QString optionalText(const std::optional<T> &value, auto &&show)
{
    return value ? show(*value) : QStringLiteral("null");
}

} // namespace

QString recordingStatusToString(RecordingStatus status)
{
    static const char *const names[] = {"idle", "recording", "processing", "completed", "error"};
    // The names are indexed by the enum's underlying value, so their order must match the
    // declaration (idle, recording, processing, completed, error), and a new enumerator needs a
    // name here.
    return QStringLiteral("RecordingStatus.") + QLatin1String(names[static_cast<int>(status)]);
}

QString RecordingState::toString() const
{
    // An identity formatter, so plain strings can go through optionalText like the other fields.
    const auto text = [](const QString &value) { return value; };
    const auto time = [](const QDateTime &value) { return value.toString(Qt::ISODateWithMs); };
    return QStringLiteral(
               "RecordingState(status: %1, volumeLevel: %2, duration: %3, errorMessage: %4, infoMessage: %5, "
               "recordingFilePath: %6, startedAt: %7, updatedAt: %8, audioSamples: %9)")
        .arg(recordingStatusToString(status), formatReal(volumeLevel),
             optionalText(duration,
                          [](std::chrono::milliseconds d) { return QString::number(d.count()) + "ms"; }),
             optionalText(errorMessage, text), optionalText(infoMessage, text),
             optionalText(recordingFilePath, text), optionalText(startedAt, time),
             optionalText(updatedAt, time), optionalText(audioSamples, [](const QList<double> &samples) {
                 // Samples are summarised by their count, for example "[200 values]", not printed.
                 return QStringLiteral("[%1 values]").arg(samples.size());
             }));
}

bool RecordingStateValidator::canTransition(RecordingStatus from, RecordingStatus to)
{
    using S = RecordingStatus;
    // Staying in the same status is always allowed, and any status may go to error.
    if (from == to || to == S::error)
        return true;
    // Otherwise only the cycle idle, recording, processing, completed, idle is allowed, plus error
    // to idle; recording to idle and processing to recording are both refused.
    return (from == S::idle && to == S::recording) || (from == S::recording && to == S::processing) ||
           (from == S::processing && to == S::completed) || (from == S::completed && to == S::idle) ||
           (from == S::error && to == S::idle);
}

void RecordingStateValidator::validateTransition(const QString &context, RecordingStatus from,
                                                 RecordingStatus to)
{
    // For example "RecordingStatus.idle → RecordingStatus.recording (startRecording)".
    const QString step = QStringLiteral("%1 → %2 (%3)")
                             .arg(recordingStatusToString(from), recordingStatusToString(to), context);
    if (canTransition(from, to)) {
        AppLogger::debug(QStringLiteral("State transition: ") + step);
        return;
    }
    AppLogger::error(QStringLiteral("Invalid state transition: ") + step);
    // The step is logged before the throw, so a refused step reaches the log whatever the caller
    // does with the exception.
    throw StateError(QStringLiteral("Invalid state transition: ") + step);
}

void RecordingStateValidator::validateState(const RecordingState &state)
{
    const QString level = formatReal(state.volumeLevel);
    // Hard rules throw: recording without startedAt, completed without a file path. The rest only
    // warn, and volume must be exactly 0.0 in processing, completed and error.
    switch (state.status) {
    case RecordingStatus::idle:
        if (state.startedAt)
            AppLogger::warning(QStringLiteral("Idle state has a startedAt timestamp"));
        break;
    case RecordingStatus::recording:
        if (!state.startedAt)
            throw StateError(QStringLiteral("Recording state missing startedAt timestamp"));
        break;
    case RecordingStatus::processing:
        if (!state.startedAt)
            AppLogger::warning(QStringLiteral("Processing state missing startedAt timestamp"));
        if (state.volumeLevel != 0.0)
            AppLogger::warning(QStringLiteral("Processing state has non-zero volume: ") + level);
        break;
    case RecordingStatus::completed:
        if (!state.recordingFilePath)
            throw StateError(QStringLiteral("Completed state missing recording file path"));
        if (state.volumeLevel != 0.0)
            AppLogger::warning(QStringLiteral("Completed state has non-zero volume: ") + level);
        break;
    case RecordingStatus::error:
        if (!state.errorMessage || state.errorMessage->isEmpty())
            AppLogger::warning(QStringLiteral("Error state missing error message"));
        if (state.volumeLevel != 0.0)
            AppLogger::warning(QStringLiteral("Error state has non-zero volume: ") + level);
        break;
    }
}

QList<double> waveformOf(const QByteArray &frame)
{
    constexpr int points = 200;
    // Two bytes per sample, so a trailing odd byte is ignored; 801 bytes give 400 samples.
    const qsizetype count = frame.size() / 2;
    const auto *bytes = reinterpret_cast<const uchar *>(frame.constData());
    QList<double> samples(count);
    for (qsizetype i = 0; i < count; ++i)
        samples[i] = qFromLittleEndian<qint16>(bytes + 2 * i) / 32768.0;
    // Frames of 200 samples or fewer are returned unreduced.
    if (count <= points)
        return samples;
    QList<double> reduced(points);
    // With 1000 samples each bucket spans 5.0 samples; bucket 3 covers samples 15 to 19 and, being
    // odd, keeps their maximum.
    const double bucket = double(count) / points;
    for (int i = 0; i < points; ++i) {
        const auto start = static_cast<qsizetype>(std::floor(i * bucket));
        // The end is at least start + 1, so no bucket is empty and minmax_element always has an
        // element, and at most count, so it never runs past the samples.
        const auto end = std::clamp(static_cast<qsizetype>(std::floor((i + 1) * bucket)), start + 1, count);
        const auto [low, high] = std::minmax_element(samples.begin() + start, samples.begin() + end);
        // Even buckets keep their minimum and odd ones their maximum, so the reduced line zigzags
        // across the envelope.
        reduced[i] = i % 2 == 0 ? *low : *high;
    }
    return reduced;
}
