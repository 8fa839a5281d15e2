#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

enum class RecordingStatus { idle, recording, processing, completed, error };

// "RecordingStatus.idle" and so on.
QString recordingStatusToString(RecordingStatus status);

// The published state of the current dictation recording.
struct RecordingState {
    RecordingStatus status = RecordingStatus::idle;
    double volumeLevel = 0.0;
    std::optional<std::chrono::milliseconds> duration;
    std::optional<QString> errorMessage;
    std::optional<QString> infoMessage;
    std::optional<QString> recordingFilePath; // set with status completed only
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> updatedAt;
    std::optional<QList<double>> audioSamples; // waveform of the latest frame, at most 200 values

    bool operator==(const RecordingState &) const = default;
    QString toString() const;
};

// Which status may follow which; a refused step is a StateError.
class RecordingStateValidator {
public:
    static bool canTransition(RecordingStatus from, RecordingStatus to);
    // Logs the step; throws StateError "Invalid state transition: <from> → <to> (<context>)".
    static void validateTransition(const QString &context, RecordingStatus from, RecordingStatus to);
    // Throws StateError for a record that breaks a hard rule; logs the soft ones.
    static void validateState(const RecordingState &state);
};

// A frame of PCM16 as display values: each sample / 32768, reduced to at most
// 200 values by alternating the minimum and the maximum of equal buckets.
QList<double> waveformOf(const QByteArray &frame);
