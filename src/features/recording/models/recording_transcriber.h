#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

// What transcribing a stored recording for the file browser ended with: the
// transcript file it wrote, or the message of its failure.
struct TranscribeOutcome {
    std::optional<QString> savedPath;
    std::optional<QString> errorMessage;
    // The user stopped it: not a failure, whatever it kept.
    bool stopped = false;

    bool operator==(const TranscribeOutcome &) const = default;
};

// Transcribes a recording as a dictation ("Live"), always writing its
// transcript file whatever the auto-save setting says: the user asked for
// this text. A run that ends in its error state reports its message.
using RecordingTranscriber = std::function<QCoro::Task<TranscribeOutcome>(QString recordingPath)>;
