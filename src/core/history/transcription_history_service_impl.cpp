#include "transcription_history_service_impl.h"

#include "shared/utils/app_exception.h"
#include "shared/utils/app_logger.h"
#include "shared/utils/private_files.h"

#include <QCoroFuture>
#include <QDir>
#include <QUuid>

TranscriptionHistoryServiceImpl::~TranscriptionHistoryServiceImpl() = default;

QString TranscriptionHistoryServiceImpl::databasePath()
{
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        throw StateError(QStringLiteral("HOME environment variable not set"));
    const QString folder = QDir(home).filePath(QStringLiteral("Quillet"));
    if (!PrivateFiles::makeFolder(folder))
        throw AppException(QStringLiteral("Failed to create folder: ") + folder);
    const QString path = QDir(folder).filePath(QStringLiteral(".history.db"));
    // SQLite keeps the mode of a file that is there: the history is the user's alone.
    PrivateFiles::createFile(path);
    return path;
}

QCoro::Task<> TranscriptionHistoryServiceImpl::initialize()
{
    if (m_database)
        co_return;
    const QString path = databasePath();
    AppLogger::info(QStringLiteral("Initializing transcription history database at: ") + path);
    const std::shared_ptr<HistoryDatabase> database = HistoryDatabase::forPath(path);
    QFuture<std::optional<QString>> opening = database->open();
    const std::optional<QString> error = co_await opening;
    if (error)
        throw AppException(*error);
    m_database = database;
}

QCoro::Task<TranscriptionRecord> TranscriptionHistoryServiceImpl::saveTranscription(
    QString text, qint64 durationMs, TranscriptionSource source, std::optional<QString> originalFileName,
    std::optional<QString> language, double confidence, std::optional<int> chunkCount,
    std::optional<QString> savedFilePath)
{
    if (!m_database) {
        AppLogger::info(QStringLiteral("Transcription history not initialized, initializing on demand"));
        QCoro::Task<> opening = initialize();
        co_await opening;
    }
    // Kept for this save: a dispose meanwhile must not close it under us.
    const std::shared_ptr<HistoryDatabase> database = m_database;

    TranscriptionRecord record;
    record.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Whole milliseconds, the same instant in the row and in the record.
    record.timestamp = QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch());
    record.text = std::move(text);
    record.durationMs = durationMs;
    // Only file uploads are recorded so far: the row says so whatever the caller passed.
    Q_UNUSED(source);
    record.source = TranscriptionSource::fileUpload;
    record.originalFileName = std::move(originalFileName);
    record.language = std::move(language);
    record.confidence = confidence;
    record.chunkCount = chunkCount;
    record.savedFilePath = std::move(savedFilePath);

    QFuture<std::optional<QString>> inserting = database->insert(record);
    const std::optional<QString> error = co_await inserting;
    if (error)
        throw AppException(*error);
    AppLogger::info(QStringLiteral("Saved transcription record: ") + record.id);
    co_return record;
}

void TranscriptionHistoryServiceImpl::dispose()
{
    m_database.reset();
}
