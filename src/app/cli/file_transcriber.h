#pragma once

#include "core/audio/audio_file_service.h"
#include "core/transcription/chunked_transcription_service.h"
#include "core/transcription/unified_transcription_service.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// What one audio file came out as.
struct FileTranscript {
    QString text;
    QString language;
    std::chrono::milliseconds duration{0}; // of the audio
    int chunkCount = 1;                    // 1 for audio recognised in one run
    QList<TranscriptSegment> segments;     // cleaned and corrected like the text, in order
};

// How the files of one command are recognised: read once from the settings
// and the command line.
struct FileTranscriptionSetup {
    std::optional<QString> initialPrompt;
    std::optional<QString> language; // none: detect
    QString domainId;
    bool domainCorrections = true;
    TranscriptionQualitySettings quality;
    bool segmentTimes = false; // decode timestamps for timed segments
};

// The window's file path without the window: load and convert, recognise in
// one run or chunk by chunk (the same sample limit as everywhere), clean the
// text and apply the domain's corrections. Keeps no history, writes nothing.
class FileTranscriber {
public:
    // Called before each chunk: chunk number from 1, and the count.
    using ChunkListener = std::function<void(int chunk, int chunkCount)>;

    FileTranscriber(std::shared_ptr<AudioFileService> files,
                    std::shared_ptr<UnifiedTranscriptionService> recogniser,
                    std::shared_ptr<ChunkedTranscriptionService> chunked);

    // Fails with the load's AudioFileException, the recogniser's error, or an
    // AppException "No speech detected" when nothing was recognised.
    QCoro::Task<FileTranscript> transcribe(QString path, FileTranscriptionSetup setup,
                                           ChunkListener onChunk = {});

private:
    QCoro::Task<FileTranscript> _direct(QByteArray pcm, FileTranscriptionSetup setup);
    QCoro::Task<FileTranscript> _chunked(QByteArray pcm, FileTranscriptionSetup setup, ChunkListener onChunk);

    std::shared_ptr<AudioFileService> m_files;
    std::shared_ptr<UnifiedTranscriptionService> m_recogniser;
    std::shared_ptr<ChunkedTranscriptionService> m_chunked;
};
