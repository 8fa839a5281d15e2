#pragma once

#include "core/history/history_database.h"
#include "core/history/transcription_history_service.h"

#include <memory>
#include <optional>
#include <utility>

// The history in "<HOME>/Quillet/.history.db", an SQLite file with one table
// ("transcriptions") and two indexes, schema version 1. Failures (no HOME,
// no folder, a database error) reach the caller as exceptions. A file that
// is not a database, or a damaged one, is kept as
// ".history.db.broken-<time>" and a new history started, with a notice.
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
    std::optional<QString> takeNotice() override { return std::exchange(m_notice, std::nullopt); }

    bool isOpen() const { return m_database != nullptr; }

    // "<HOME>/Quillet/.history.db"; makes the folder. Throws StateError
    // without HOME, AppException when the folder cannot be made.
    static QString databasePath();

private:
    // Opens the file at `path`; a damaged one is kept aside and a new one started.
    QCoro::Task<HistoryDatabase::Outcome> _open(std::shared_ptr<HistoryDatabase> database);
    QCoro::Task<HistoryDatabase::Outcome> _replace(std::shared_ptr<HistoryDatabase> database,
                                                   HistoryDatabase::Problem problem);

    std::shared_ptr<HistoryDatabase> m_database;
    std::optional<QString> m_notice;
};
