#pragma once

#include "core/history/history_database.h"
#include "core/history/transcription_history_service.h"

#include <memory>

// The history in "<HOME>/Quillet/.history.db", an SQLite file with one table
// ("transcriptions") and two indexes, schema version 1. Failures (no HOME,
// no folder, a database error) reach the caller as exceptions.
class TranscriptionHistoryServiceImpl : public TranscriptionHistoryService {
public:
    TranscriptionHistoryServiceImpl() = default;
    ~TranscriptionHistoryServiceImpl() override;

    QCoro::Task<> initialize() override;
    QCoro::Task<TranscriptionRecord> saveTranscription(QString text, qint64 durationMs,
                                                       TranscriptionSource source,
                                                       std::optional<QString> originalFileName,
                                                       std::optional<QString> language, double confidence,
                                                       std::optional<int> chunkCount,
                                                       std::optional<QString> savedFilePath) override;
    void dispose() override;

    bool isOpen() const { return m_database != nullptr; }

    // "<HOME>/Quillet/.history.db"; makes the folder. Throws StateError
    // without HOME, AppException when the folder cannot be made.
    static QString databasePath();

private:
    std::shared_ptr<HistoryDatabase> m_database;
};
