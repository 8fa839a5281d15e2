#include "history_database.h"

#include "shared/utils/private_files.h"

#include <QFile>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtConcurrent>

#include <map>

namespace {

const char *const creationStatements[] = {
    "CREATE TABLE transcriptions ("
    "id TEXT PRIMARY KEY, "
    "text TEXT NOT NULL, "
    "timestamp INTEGER NOT NULL, "
    "duration_ms INTEGER NOT NULL, "
    "source TEXT NOT NULL, "
    "original_file_name TEXT, "
    "language TEXT, "
    "confidence REAL, "
    "chunk_count INTEGER, "
    "saved_file_path TEXT, "
    "segments_json TEXT)",
    "CREATE INDEX idx_timestamp ON transcriptions(timestamp DESC)",
    "CREATE INDEX idx_source ON transcriptions(source)",
};

QMutex &instancesLock()
{
    static QMutex lock;
    return lock;
}

std::map<QString, std::weak_ptr<HistoryDatabase>> &instances()
{
    static std::map<QString, std::weak_ptr<HistoryDatabase>> map;
    return map;
}

using Problem = HistoryDatabase::Problem;
using Outcome = HistoryDatabase::Outcome;

Outcome failure(const QString &what, const QSqlError &error)
{
    // SQLITE_CORRUPT and SQLITE_NOTADB, as primary or extended codes.
    const int code = error.nativeErrorCode().toInt() & 0xff;
    return Problem{what + QStringLiteral(": ") + error.text(), code == 11 || code == 26};
}

QVariant nullable(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<QString>());
}

// Runs on the database's own thread.
Outcome openOnThread(const QString &connection, const QString &path)
{
    if (QSqlDatabase::contains(connection) && QSqlDatabase::database(connection, false).isOpen())
        return std::nullopt;
    QSqlDatabase db = QSqlDatabase::contains(connection)
                          ? QSqlDatabase::database(connection, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(path);
    if (!db.open())
        return failure(QStringLiteral("Failed to open the history database"), db.lastError());

    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        const Outcome error =
            failure(QStringLiteral("Failed to read the history database version"), query.lastError());
        // Not left open: the next open must look at the file again.
        query.finish();
        db.close();
        return error;
    }
    if (query.value(0).toInt() != 0)
        return std::nullopt; // made before: its schema is in place
    query.finish();

    // All or nothing: a half-made schema would pass for a made one next time.
    if (!db.transaction())
        return failure(QStringLiteral("Failed to create the history database"), db.lastError());
    QStringList statements;
    for (const char *statement : creationStatements)
        statements.append(QLatin1String(statement));
    statements.append(QStringLiteral("PRAGMA user_version = %1").arg(HistoryDatabase::schemaVersion));
    for (const QString &statement : std::as_const(statements)) {
        if (!query.exec(statement)) {
            const Outcome error =
                failure(QStringLiteral("Failed to create the history database"), query.lastError());
            db.rollback();
            return error;
        }
    }
    if (!db.commit())
        return failure(QStringLiteral("Failed to create the history database"), db.lastError());
    return std::nullopt;
}

Outcome insertOnThread(const QString &connection, const TranscriptionRecord &record)
{
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    if (!db.isOpen())
        return Problem{QStringLiteral("The history database is not open")};
    QSqlQuery query(db);
    // Values are bound, never spliced into the statement: a file name or a
    // transcript can hold any text.
    query.prepare(QStringLiteral("INSERT INTO transcriptions (id, text, timestamp, duration_ms, source, "
                                 "original_file_name, language, confidence, chunk_count, saved_file_path, "
                                 "segments_json) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL)"));
    query.addBindValue(record.id);
    query.addBindValue(record.text.isNull() ? QStringLiteral("") : record.text);
    query.addBindValue(record.timestamp.toMSecsSinceEpoch());
    query.addBindValue(record.durationMs);
    query.addBindValue(transcriptionSourceName(record.source));
    query.addBindValue(nullable(record.originalFileName));
    query.addBindValue(nullable(record.language));
    query.addBindValue(record.confidence);
    query.addBindValue(record.chunkCount ? QVariant(*record.chunkCount)
                                         : QVariant(QMetaType::fromType<int>()));
    query.addBindValue(nullable(record.savedFilePath));
    if (!query.exec())
        return failure(QStringLiteral("Failed to save the transcription record"), query.lastError());
    return std::nullopt;
}

void closeOnThread(const QString &connection)
{
    if (!QSqlDatabase::contains(connection))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

Outcome replaceOnThread(const QString &connection, const QString &path, const QString &keptAs)
{
    closeOnThread(connection);
    if (!QFile::rename(path, keptAs))
        return Problem{QStringLiteral("Failed to move the damaged history database aside to ") + keptAs};
    // A journal left beside the new file would be played into it.
    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
        if (QFile::exists(path + QLatin1String(suffix)))
            QFile::rename(path + QLatin1String(suffix), keptAs + QLatin1String(suffix));
    }
    PrivateFiles::createFile(path);
    return openOnThread(connection, path);
}

} // namespace

QString HistoryDatabase::connectionName(const QString &path)
{
    return QStringLiteral("quillet_history:") + path;
}

std::shared_ptr<HistoryDatabase> HistoryDatabase::forPath(const QString &path)
{
    QMutexLocker locker(&instancesLock());
    if (auto existing = instances()[path].lock())
        return existing;
    std::shared_ptr<HistoryDatabase> database(new HistoryDatabase(path));
    instances()[path] = database;
    return database;
}

HistoryDatabase::HistoryDatabase(QString path)
    : m_path(std::move(path))
    , m_connection(connectionName(m_path))
{
    // One thread that never expires: the connection must stay on the thread
    // that opened it.
    m_thread.setMaxThreadCount(1);
    m_thread.setExpiryTimeout(-1);
}

HistoryDatabase::~HistoryDatabase()
{
    // Held until the connection is gone, so that a new one for the same path
    // cannot open under the same name meanwhile.
    QMutexLocker locker(&instancesLock());
    auto found = instances().find(m_path);
    if (found != instances().end() && found->second.expired())
        instances().erase(found);
    // Waited for through the pool: waiting on the future itself may run the
    // job here, on a thread that does not own the connection.
    const QFuture<void> closing = QtConcurrent::run(&m_thread, closeOnThread, m_connection);
    Q_UNUSED(closing);
    m_thread.waitForDone();
}

QFuture<HistoryDatabase::Outcome> HistoryDatabase::open()
{
    return QtConcurrent::run(&m_thread, openOnThread, m_connection, m_path);
}

QFuture<HistoryDatabase::Outcome> HistoryDatabase::insert(TranscriptionRecord record)
{
    return QtConcurrent::run(&m_thread, insertOnThread, m_connection, std::move(record));
}

QFuture<HistoryDatabase::Outcome> HistoryDatabase::replace(QString keptAs)
{
    return QtConcurrent::run(&m_thread, replaceOnThread, m_connection, m_path, std::move(keptAs));
}
