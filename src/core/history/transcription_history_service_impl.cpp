/*
 * Opens and writes the transcription history through a shared HistoryDatabase and turns its
 * reported problems into AppException. initialize resolves the path, opens the connection and
 * keeps it only once the open has succeeded. saveTranscription opens on demand, builds the record
 * and inserts it. An open or an insert that reports a damaged file goes through _replace, which
 * renames the file aside, starts a new one and leaves a notice for takeNotice; after a successful
 * replacement the insert is retried once. dispose only drops this service's reference.
 */
#include "transcription_history_service_impl.h"

#include "shared/utils/app_exception.h"
#include "shared/utils/app_logger.h"
#include "shared/utils/private_files.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

TranscriptionHistoryServiceImpl::~TranscriptionHistoryServiceImpl() = default;

QString TranscriptionHistoryServiceImpl::databasePath()
{
    const QString home = qEnvironmentVariable("HOME");
    // An unset HOME and an empty one both end here.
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
    // Repeated calls after a successful open cost nothing.
    if (m_database)
        co_return;
    const QString path = databasePath();
    AppLogger::info(QStringLiteral("Initializing transcription history database at: ") + path);
    const std::shared_ptr<HistoryDatabase> database = HistoryDatabase::forPath(path);
    QCoro::Task<HistoryDatabase::Outcome> opening = _open(database);
    const HistoryDatabase::Outcome problem = co_await opening;
    // m_database stays empty after a failure, so the next initialize or save starts over from the
    // path.
    if (problem)
        throw AppException(problem->message);
    // Set only after a successful open, so isOpen is true only for a connection that opened.
    m_database = database;
}

QCoro::Task<HistoryDatabase::Outcome>
TranscriptionHistoryServiceImpl::_open(std::shared_ptr<HistoryDatabase> database)
{
    QFuture<HistoryDatabase::Outcome> opening = database->open();
    const HistoryDatabase::Outcome problem = co_await opening;
    // Success (no problem) and problems that are not damage pass up unchanged; only damage leads
    // to a replacement.
    if (!problem || !problem->damaged)
        co_return problem;
    QCoro::Task<HistoryDatabase::Outcome> replacing = _replace(database, *problem);
    co_return co_await replacing;
}

QCoro::Task<HistoryDatabase::Outcome>
TranscriptionHistoryServiceImpl::_replace(std::shared_ptr<HistoryDatabase> database,
                                          HistoryDatabase::Problem problem)
{
    // Kept, never deleted: the rows in it may still be read by other means.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString keptAs = database->path() + QStringLiteral(".broken-") + stamp;
    // When "<path>.broken-<stamp>" already exists, as after two replacements within one second,
    // "-2", "-3" and so on are appended until a free name is found.
    for (int n = 2; QFile::exists(keptAs); ++n)
        keptAs = database->path() + QStringLiteral(".broken-%1-%2").arg(stamp).arg(n);
    AppLogger::error(QStringLiteral("The history database is damaged (%1); keeping it as %2")
                         .arg(problem.message, keptAs));
    QFuture<HistoryDatabase::Outcome> replacing = database->replace(keptAs);
    const HistoryDatabase::Outcome outcome = co_await replacing;
    // The notice is left only when the replacement worked; it overwrites any earlier notice that
    // has not been taken yet.
    if (!outcome)
        m_notice = QStringLiteral("The history database was damaged: it was kept as %1 and a new one started")
                       .arg(QFileInfo(keptAs).fileName());
    co_return outcome;
}

QCoro::Task<TranscriptionRecord> TranscriptionHistoryServiceImpl::saveTranscription(
    QString text, qint64 durationMs, TranscriptionSource source, std::optional<QString> originalFileName,
    std::optional<QString> language, double confidence, std::optional<int> chunkCount,
    std::optional<QString> savedFilePath)
{
    if (!m_database) {
        AppLogger::info(QStringLiteral("Transcription history not initialized, initializing on demand"));
        // An exception from initialize (no HOME, no folder, a failed open) reaches this save's
        // caller.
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

    // insert takes the record by value, so `record` stays intact for the retry and for the return.
    QFuture<HistoryDatabase::Outcome> inserting = database->insert(record);
    HistoryDatabase::Outcome problem = co_await inserting;
    // Trace: insert reports damage, the replacement succeeds, and the insert runs once more on the
    // new file; if that second insert fails, even with damage, it is thrown without another
    // replacement.
    if (problem && problem->damaged) {
        QCoro::Task<HistoryDatabase::Outcome> replacing = _replace(database, *problem);
        problem = co_await replacing;
        if (!problem) {
            QFuture<HistoryDatabase::Outcome> again = database->insert(record);
            problem = co_await again;
        }
    }
    // Any problem left over is thrown here, including a replacement that failed.
    if (problem)
        throw AppException(problem->message);
    AppLogger::info(QStringLiteral("Saved transcription record: ") + record.id);
    co_return record;
}

void TranscriptionHistoryServiceImpl::dispose()
{
    // The connection lives on while a running save or another holder of the same path still owns a
    // reference; it goes away only with the last one.
    m_database.reset();
}
