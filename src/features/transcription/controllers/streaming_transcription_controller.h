#pragma once

#include "core/audio/audio_recorder.h"
#include "core/audio/streaming_chunk_buffer.h"
#include "core/audio/text_merger.h"
#include "core/transcription/unified_transcription_service.h"
#include "features/settings/models/settings_state.h"
#include "features/transcription/models/streaming_transcription_result.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

// Transcribes a dictation while it is still being spoken: takes the
// microphone's frames from the moment it is started, cuts them into
// overlapping 25-second chunks, recognises one chunk at a time and
// publishes the merged text after every chunk. One controller serves one
// recording. Create it with std::make_shared: a recognition in flight keeps
// it alive until it ends.
class StreamingTranscriptionController
    : public QObject
    , public std::enable_shared_from_this<StreamingTranscriptionController> {
    Q_OBJECT

public:
    StreamingTranscriptionController(std::optional<QString> initialPrompt, std::optional<QString> language,
                                     TranscriptionQualitySettings quality,
                                     std::shared_ptr<UnifiedTranscriptionService> transcription,
                                     RecognitionOptions options = {});
    ~StreamingTranscriptionController() override;

    // Follows the recorder's frames from now on; frames before this call are
    // never seen.
    void startStreaming(AudioRecorder *frames);
    QString currentMergedText() const;
    // The chunks the audio streamed so far gives.
    int estimatedTotalChunks() const;
    // Stops following the frames, recognises what is left and every queued
    // chunk, and returns the merged text.
    QCoro::Task<QString> stopAndFinalize();
    // Ends it in any state: no frames are taken and no result is published
    // any more; a recognition in flight is let run and its text dropped.
    void dispose();

    bool isStreaming() const { return m_streaming; }
    // Chunks whose recognition failed, and the last failure's text.
    int failedChunks() const { return m_failedChunks; }
    std::optional<QString> lastFailure() const { return m_lastFailure; }

signals:
    void partialResult(const StreamingTranscriptionResult &result);

private:
    struct ChunkResult {
        int chunkIndex;
        QString text;
        double confidence;
        std::optional<QString> language;
    };

    void _onFrame(const QByteArray &frame);
    void _queueChunk(QByteArray chunk);
    QCoro::Task<> _processQueue();
    QString _mergeAll() const;
    void _publish(int chunkIndex, const QString &mergedText);

    std::optional<QString> m_initialPrompt;
    std::optional<QString> m_language;
    TranscriptionQualitySettings m_quality;
    RecognitionOptions m_options;
    std::shared_ptr<UnifiedTranscriptionService> m_transcription;
    TextMerger m_merger;
    StreamingChunkBuffer m_buffer;
    bool m_streaming = false;
    bool m_closed = false;
    QMetaObject::Connection m_frames;
    QList<ChunkResult> m_results;
    std::deque<QByteArray> m_queue;
    bool m_inProgress = false;
    int m_chunksTaken = 0;
    std::chrono::milliseconds m_streamedDuration{0};
    int m_failedChunks = 0;
    std::optional<QString> m_lastFailure;
};
