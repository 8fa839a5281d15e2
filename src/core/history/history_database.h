#pragma once

#include "core/history/models/transcription_record.h"

#include <QFuture>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <optional>

// The one connection to a history database file. A Qt SQL connection may
// only be used on the thread that opened it, so each file gets a thread of
// its own that opens, writes and closes it; every service on the same path
// shares it. Work on it never throws: the futures carry the problem.
class HistoryDatabase {
public:
    struct Problem {
        QString message;
        // The file is not a database, or its contents are damaged: nothing
        // written to it will be kept until it is replaced.
        bool damaged = false;
    };
    using Outcome = std::optional<Problem>;

    // The shared connection for `path`, made when none is alive.
    static std::shared_ptr<HistoryDatabase> forPath(const QString &path);
    // The connection's name: derived from the path, so equal paths meet.
    static QString connectionName(const QString &path);

    ~HistoryDatabase();
    HistoryDatabase(const HistoryDatabase &) = delete;
    HistoryDatabase &operator=(const HistoryDatabase &) = delete;

    const QString &path() const { return m_path; }

    // Opens the file; a new file gets the table, its indexes and version 1.
    QFuture<Outcome> open();
    // Inserts the record as one row (its segments are not stored).
    QFuture<Outcome> insert(TranscriptionRecord record);
    // Closes the file, renames it (and its journal files) to `keptAs`, and
    // opens a new one in its place.
    QFuture<Outcome> replace(QString keptAs);

    static constexpr int schemaVersion = 1;

private:
    explicit HistoryDatabase(QString path);

    QString m_path;
    QString m_connection;
    QThreadPool m_thread;
};
