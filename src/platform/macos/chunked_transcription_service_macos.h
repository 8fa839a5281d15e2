#pragma once

#include "core/audio/audio_chunking_service.h"
#include "core/audio/models/chunk_transcription.h"
#include "core/audio/models/chunking_config.h"
#include "core/audio/text_merger.h"
#include "core/transcription/chunked_transcription_service.h"
#include "core/transcription/unified_transcription_service.h"

#include <memory>

// ChunkedTranscriptionService: cuts the audio into overlapping chunks,
// recognises them one after another through the retrying recogniser (every
// chunk with the caller's prompt, language and quality), and merges their
// texts. A failed chunk is skipped; when every chunk fails the call ends in
// an error, not in an empty transcript. Each chunk's encoder runs over that
// chunk's own length rather than a full 30-second window.
class ChunkedTranscriptionServiceMacOS : public ChunkedTranscriptionService {
public:
    ChunkedTranscriptionServiceMacOS(std::shared_ptr<UnifiedTranscriptionService> recogniser,
                                     std::shared_ptr<AudioChunkingService> chunker,
                                     std::shared_ptr<TextMerger> merger, ChunkingConfig config);

    QCoro::Task<ChunkingProgress> transcribeWithChunking(QByteArray audio,
                                                         std::optional<QString> initialPrompt,
                                                         std::optional<QString> language,
                                                         TranscriptionQualitySettings quality,
                                                         ProgressListener onProgress) override;
    QCoro::Task<ChunkingProgress>
    transcribeWithChunkingOptions(QByteArray audio, std::optional<QString> initialPrompt,
                                  std::optional<QString> language, TranscriptionQualitySettings quality,
                                  ProgressListener onProgress, ChunkedTranscriptionOptions options) override;
    int calculateChunkCount(const QByteArray &audio) const override;

private:
    std::shared_ptr<UnifiedTranscriptionService> m_recogniser;
    std::shared_ptr<AudioChunkingService> m_chunker;
    std::shared_ptr<TextMerger> m_merger;
    ChunkingConfig m_config;
};
