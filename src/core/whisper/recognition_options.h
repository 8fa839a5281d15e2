#pragma once

#include <QString>

#include <chrono>

// One stretch of recognised text and where it lies in the audio it came from.
struct TranscriptSegment {
    std::chrono::milliseconds start{0};
    std::chrono::milliseconds end{0};
    QString text; // trimmed

    bool operator==(const TranscriptSegment &) const = default;
};

// What a recognition may do beyond its plain run.
struct RecognitionOptions {
    // Decode timestamps, so that each segment carries its own start and end.
    // Without them a run's text is one segment spanning all of its audio.
    bool segmentTimes = false;
    // Run the encoder over the audio's own length (and a small margin) rather
    // than over the model's full 30-second window: much less encoder work for
    // a 25-second chunk. The window never ends before the audio does.
    bool fitEncoderToAudio = false;

    bool operator==(const RecognitionOptions &) const = default;
};
