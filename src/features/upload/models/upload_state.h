#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

enum class UploadStatus { idle, selecting, loading, converting, transcribing, completed, cancelled, error };

// "UploadStatus.idle" and so on.
QString uploadStatusToString(UploadStatus status);

// The published state of a file transcription, from the file's choice to its
// saved transcript.
struct UploadState {
    UploadStatus status = UploadStatus::idle;
    std::optional<QString> filePath;
    std::optional<QString> fileName;
    double progress = 0.0;
    std::optional<std::chrono::milliseconds> audioDuration;
    std::optional<QString> originalFormat;
    std::optional<int> originalSampleRate;
    std::optional<QString> errorMessage;
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> updatedAt;
    int currentChunk = 0; // from 0
    int totalChunks = 0;
    bool isLongFile = false;
    std::optional<QString> savedFilePath;
    std::optional<QString> partialText;

    bool operator==(const UploadState &) const = default;

    // A copy with the changes `change` makes to it; an optional field can be
    // set to none.
    template <typename Change>
    UploadState copyWith(Change &&change) const
    {
        UploadState copy = *this;
        change(copy);
        return copy;
    }

    // Selecting, loading, converting or transcribing.
    bool isBusy() const;
    // "Transcribing chunk <n> of <total>" on the chunked path once the chunks
    // are known, else empty. The merge step reports one past the last chunk:
    // it still reads as the last.
    QString chunkProgressMessage() const;

    // "UploadState(status: UploadStatus.idle, filePath: null, ...)".
    QString toString() const;
};
