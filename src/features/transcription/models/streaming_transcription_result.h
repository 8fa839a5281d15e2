#pragma once

#include <QString>

// One step of a live transcription: the chunk just finished and the merged
// text of every chunk finished so far.
struct StreamingTranscriptionResult {
    int chunkIndex = 0;
    QString mergedText;

    bool operator==(const StreamingTranscriptionResult &) const = default;
};
