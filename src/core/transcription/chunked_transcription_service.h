#pragma once

#include "core/audio/models/chunk_transcription.h"
#include "core/audio/models/chunking_progress.h"
#include "features/settings/models/settings_state.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// What a chunked transcription may do besides producing the merged text.
struct ChunkedTranscriptionOptions {
    // Decode timestamps, so that each chunk's result carries timed segments.
    bool segmentTimes = false;
    // Given each chunk's result (also a failed chunk's) as soon as it is in,
    // in chunk order.
    std::function<void(const ChunkTranscription &)> onChunkTranscribed;
};

// Long audio, transcribed in overlapping chunks whose texts are merged.
class ChunkedTranscriptionService {
public:
    // Returning false cancels: the service stops at that report; a chunk in
    // flight finishes first and nothing after it starts.
    using ProgressListener = std::function<bool(const ChunkingProgress &)>;

    virtual ~ChunkedTranscriptionService() = default;

    // Reports every record to `onProgress`, in order, each before the next
    // step starts, and returns the last one reported: completed, error, or the
    // one at which the listener cancelled.
    virtual QCoro::Task<ChunkingProgress> transcribeWithChunking(QByteArray audio,
                                                                 std::optional<QString> initialPrompt,
                                                                 std::optional<QString> language,
                                                                 TranscriptionQualitySettings quality,
                                                                 ProgressListener onProgress) = 0;
    // The same with options. A service that has none of them runs the plain
    // one: no segment times, no chunk results handed out.
    virtual QCoro::Task<ChunkingProgress>
    transcribeWithChunkingOptions(QByteArray audio, std::optional<QString> initialPrompt,
                                  std::optional<QString> language, TranscriptionQualitySettings quality,
                                  ProgressListener onProgress, ChunkedTranscriptionOptions options)
    {
        Q_UNUSED(options);
        return transcribeWithChunking(std::move(audio), std::move(initialPrompt), std::move(language),
                                      quality, std::move(onProgress));
    }
    virtual int calculateChunkCount(const QByteArray &audio) const = 0;
};
