#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

enum class TranscriptionStatus { idle, recording, transcribing, completed, error };

// "TranscriptionStatus.idle" and so on.
QString transcriptionStatusToString(TranscriptionStatus status);

// The published state of the current transcription: a dictation, or a file
// transcription mirrored into it so the main window shows one status.
struct TranscriptionState {
    TranscriptionStatus status = TranscriptionStatus::idle;
    std::optional<QString> transcribedText;
    double confidence = 0.0;
    std::optional<QString> language;
    std::optional<QString> errorMessage;
    double volumeLevel = 0.0;
    std::chrono::milliseconds duration{0};
    std::optional<qint64> transcriptionDurationMs;
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> updatedAt;
    std::optional<QString> partialText;
    int chunksCompleted = 0;
    std::optional<int> estimatedTotalChunks;
    bool isStreaming = false;

    bool operator==(const TranscriptionState &) const = default;
    QString toString() const;
};

// One finished dictation, carried from its stop to its save and paste: a
// next dictation may start, and change the published states, before then.
struct DictationTranscript {
    QString text; // empty when nothing was said
    QString recordingPath;
    std::chrono::milliseconds duration{0}; // of the recording
    std::optional<double> confidence;
};
