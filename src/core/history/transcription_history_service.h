#pragma once

#include "core/history/models/transcription_record.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// The history of finished file transcriptions: one row per transcript with
// its metadata. Only written for now; nothing reads it back.
class TranscriptionHistoryService {
public:
    virtual ~TranscriptionHistoryService() = default;

    // Opens the database, creating it when new; does nothing when open.
    virtual QCoro::Task<> initialize() = 0;
    // Inserts one row (opening the database first when needed) and returns it.
    virtual QCoro::Task<TranscriptionRecord>
    saveTranscription(QString text, qint64 durationMs, TranscriptionSource source,
                      std::optional<QString> originalFileName, std::optional<QString> language,
                      double confidence, std::optional<int> chunkCount,
                      std::optional<QString> savedFilePath) = 0;
    // Closes the connection and forgets it.
    virtual void dispose() = 0;
    // What the user must hear about the last save besides its result (a
    // damaged history replaced by a new one), once; empty otherwise.
    virtual std::optional<QString> takeNotice() { return std::nullopt; }
};
