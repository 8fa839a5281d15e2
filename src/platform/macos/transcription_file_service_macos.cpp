/*
 * Stores transcripts as UTF-8 text files in per-source folders under a transcriptions root in
 * HOME. Each public coroutine hands one free function to a QtConcurrent worker and awaits an
 * Outcome. The Outcome's FileFailure is raised as an exception back in the coroutine, so the
 * workers report failures as values instead of throwing. saveTranscription builds both the name
 * and the content from a single clock reading and lets writeNewFile pick the first free numbered
 * name. Opening and revealing files go through the injected DesktopOpener.
 */
#include "transcription_file_service_macos.h"

#include "core/output/file_times.h"
#include "core/output/transcription_format.h"
#include "shared/utils/app_exception.h"
#include "shared/utils/app_logger.h"
#include "shared/utils/private_files.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

#include <algorithm>
#include <filesystem>

#include <unistd.h>

namespace {

// A worker's failure, turned into an exception on the calling thread.
struct FileFailure {
    QString message;
    // Set for a refusal of the file system: the path and the system's reason.
    std::optional<QString> path;
    std::optional<QString> osError;

    // A set path selects FileSystemException with the optional system reason; without a path, the
    // message becomes a plain AppException.
    [[noreturn]] void raise() const
    {
        if (path)
            throw FileSystemException(message, *path, osError);
        throw AppException(message);
    }
};

template <typename T>
struct Outcome {
    // The value is value-initialised, so a failed or empty outcome carries an empty list, an empty
    // string or false.
    T value{};
    std::optional<FileFailure> failure;
};

FileFailure fileSystemFailure(const QString &message, const QString &path, const QString &reason)
{
    return FileFailure{message, path, reason};
}

FileFailure notFound(const QString &path)
{
    return FileFailure{QStringLiteral("File not found: ") + path, std::nullopt, std::nullopt};
}

// Creates the file only if nothing (not even a dangling link) is at its path,
// then writes, flushes and syncs it. A failed write removes what it created.
Outcome<QString> writeNewFile(const QString &folder, const QString &base, const QString &stamp,
                              const QByteArray &content, int maxAttempts)
{
    Outcome<QString> outcome;
    QString folderError;
    if (!PrivateFiles::makeFolder(folder, &folderError)) {
        // The reason alone: the failure names the folder already.
        const QString reason = folderError.mid(folderError.lastIndexOf(QStringLiteral(": ")) + 2);
        outcome.failure = fileSystemFailure(QStringLiteral("Cannot create directory"), folder, reason);
        return outcome;
    }
    for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
        // Attempt numbers run from 1 to maxAttempts, and each is passed into
        // TranscriptionFormat::fileName to vary the name.
        const QString path = folder + QLatin1Char('/') + TranscriptionFormat::fileName(base, stamp, attempt);
        QFile file(path);
        // NewOnly makes the open fail when anything is already at the path, so an existing file is
        // never overwritten.
        if (!PrivateFiles::open(file, QIODevice::WriteOnly | QIODevice::NewOnly)) {
            const QFileInfo taken(path);
            // A taken name moves on to the next attempt; any other open failure ends the save.
            if (taken.exists() || taken.isSymLink())
                continue;
            outcome.failure =
                fileSystemFailure(QStringLiteral("Cannot create file"), path, file.errorString());
            return outcome;
        }
        const bool written =
            file.write(content) == content.size() && file.flush() && ::fsync(file.handle()) == 0;
        // The reason is captured before close(), and the file's error state is checked again after
        // it.
        const QString reason = file.errorString();
        file.close();
        if (!written || file.error() != QFileDevice::NoError) {
            // On any failure, the file this call created is removed, so no half-written transcript
            // remains.
            file.remove();
            outcome.failure = fileSystemFailure(QStringLiteral("Cannot write file"), path, reason);
            return outcome;
        }
        outcome.value = path;
        return outcome;
    }
    // This is reached only when all maxAttempts names were taken.
    outcome.failure = fileSystemFailure(QStringLiteral("No free file name"), folder,
                                        QStringLiteral("%1 names taken").arg(maxAttempts));
    return outcome;
}

// Each folder directly inside the root, links followed; only its ".txt" files.
Outcome<QList<TranscriptionFile>> listFiles(const QString &root)
{
    Outcome<QList<TranscriptionFile>> outcome;
    QDir rootDir(root);
    if (!rootDir.exists())
        return outcome;
    if (!rootDir.isReadable()) {
        outcome.failure = fileSystemFailure(QStringLiteral("Directory listing failed"), root,
                                            QStringLiteral("Permission denied"));
        return outcome;
    }
    const QFileInfoList folders = rootDir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &folder : folders) {
        QDir dir(folder.absoluteFilePath());
        // One unreadable subfolder fails the whole listing, discarding the files already
        // collected.
        if (!dir.isReadable()) {
            outcome.failure =
                fileSystemFailure(QStringLiteral("Directory listing failed"), folder.absoluteFilePath(),
                                  QStringLiteral("Permission denied"));
            return outcome;
        }
        const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden);
        for (const QFileInfo &file : files) {
            if (!file.absoluteFilePath().endsWith(QLatin1String(".txt")))
                continue;
            outcome.value.append(TranscriptionFile{file.absoluteFilePath(), file.fileName(),
                                                   fileCreationTime(file), file.lastModified(), file.size()});
        }
    }
    // Newest modification comes first; entries with equal times keep their listing order.
    std::stable_sort(
        outcome.value.begin(), outcome.value.end(),
        [](const TranscriptionFile &a, const TranscriptionFile &b) { return a.modified > b.modified; });
    return outcome;
}

Outcome<QString> readFile(const QString &path)
{
    Outcome<QString> outcome;
    // A missing file becomes a plain AppException without a path or system reason.
    if (!QFileInfo::exists(path)) {
        outcome.failure = notFound(path);
        return outcome;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        outcome.failure = fileSystemFailure(QStringLiteral("Cannot open file"), path, file.errorString());
        return outcome;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        outcome.failure = fileSystemFailure(QStringLiteral("Cannot read file"), path, file.errorString());
        return outcome;
    }
    // The bytes are decoded as UTF-8, matching how saveTranscription encodes the content.
    outcome.value = QString::fromUtf8(bytes);
    return outcome;
}

// The name the user typed must stay a name: no folder part, no "." or "..".
bool isPlainFileName(const QString &name)
{
    const QString trimmed = name.trimmed();
    // Slashes are checked on the raw name but dots on the trimmed one. So " .. " is refused as
    // well as "..", and "a/b" fails on the slash.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           trimmed != QLatin1String(".") && trimmed != QLatin1String("..");
}

Outcome<QString> renameFile(const QString &path, const QString &newName)
{
    Outcome<QString> outcome;
    const QFileInfo old(path);
    if (!old.exists()) {
        outcome.failure = notFound(path);
        return outcome;
    }
    if (!isPlainFileName(newName)) {
        outcome.failure =
            FileFailure{QStringLiteral("Invalid characters in file name"), std::nullopt, std::nullopt};
        return outcome;
    }
    // The typed name is turned into the final file name by TranscriptionFormat; no result is
    // reported with the fixed emptyNameMessage.
    const std::optional<QString> renamed = TranscriptionFormat::renamedFileName(newName);
    if (!renamed) {
        outcome.failure = FileFailure{QString::fromLatin1(TranscriptionFileService::emptyNameMessage),
                                      std::nullopt, std::nullopt};
        return outcome;
    }
    const QString name = *renamed;
    const QString oldPath = old.absoluteFilePath();
    const QString newPath = old.absolutePath() + QLatin1Char('/') + name;
    // Renaming to the current name succeeds without touching the file.
    if (newPath == oldPath) {
        outcome.value = newPath;
        return outcome;
    }
    // A link at the new name, even a dangling one, counts as taken: renaming
    // onto it would point the transcript somewhere else.
    const QFileInfo target(newPath);
    if (target.exists() || target.isSymLink()) {
        outcome.failure =
            FileFailure{QStringLiteral("File already exists: ") + name, std::nullopt, std::nullopt};
        return outcome;
    }
    QFile file(oldPath);
    if (!file.rename(newPath)) {
        // Rename errors are reported against the old path.
        outcome.failure =
            fileSystemFailure(QStringLiteral("Cannot rename file"), oldPath, file.errorString());
        return outcome;
    }
    outcome.value = newPath;
    return outcome;
}

// True when something was deleted.
Outcome<bool> deleteFile(const QString &path)
{
    Outcome<bool> outcome;
    // Deleting a missing file is not an error: value stays false, and the caller logs nothing.
    if (!QFileInfo::exists(path))
        return outcome;
    QFile file(path);
    if (!file.remove()) {
        outcome.failure = fileSystemFailure(QStringLiteral("Cannot delete file"), path, file.errorString());
        return outcome;
    }
    outcome.value = true;
    return outcome;
}

} // namespace

TranscriptionFileServiceMacOS::TranscriptionFileServiceMacOS(DesktopOpener opener, Clock clock)
    : m_opener(std::move(opener))
    , m_clock(std::move(clock))
{}

QString TranscriptionFileServiceMacOS::defaultDirectory()
{
    // The root is cached after the first success; until then, every call tries makeFolder again.
    if (m_root)
        return *m_root;
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        throw AppException(QStringLiteral("HOME environment variable not set"));
    const QString root = home + QStringLiteral("/Quillet/Transcriptions");
    if (!QFileInfo::exists(root))
        AppLogger::info(QStringLiteral("Creating transcriptions directory: ") + root);
    QString error;
    // makeFolder runs even when the root already exists. Only the log line above is limited to
    // first creation.
    if (!PrivateFiles::makeFolder(root, &error))
        throw FileSystemException(QStringLiteral("Cannot create directory"), root, error);
    m_root = root;
    return root;
}

QCoro::Task<QString> TranscriptionFileServiceMacOS::saveTranscription(QString text, QString sourceName,
                                                                      TranscriptionFileSource source,
                                                                      std::optional<double> durationSeconds,
                                                                      std::optional<double> confidence)
{
    // The subfolder comes from the source kind, so transcripts land one level below the root,
    // where listFiles looks.
    const QString folder = defaultDirectory() + QLatin1Char('/') + transcriptionFolderName(source);
    // One reading of the clock for the name and the "Date" line, so they agree.
    const QDateTime now = m_clock();
    const QString base = TranscriptionFormat::sanitizeName(sourceName);
    const QString stamp = TranscriptionFormat::fileStamp(now);
    const QByteArray content =
        TranscriptionFormat::buildContent(text, sourceName, source, now, durationSeconds, confidence)
            .toUtf8();
    // maxNameAttempts bounds how many numbered names are tried before the save fails with "No free
    // file name".
    QFuture<Outcome<QString>> writing =
        QtConcurrent::run(writeNewFile, folder, base, stamp, content, maxNameAttempts);
    const Outcome<QString> written = co_await writing;
    if (written.failure)
        written.failure->raise();
    AppLogger::info(QStringLiteral("Saved transcription to: ") + written.value);
    co_return written.value;
}

QCoro::Task<QList<TranscriptionFile>> TranscriptionFileServiceMacOS::listTranscriptions()
{
    QFuture<Outcome<QList<TranscriptionFile>>> listing = QtConcurrent::run(listFiles, defaultDirectory());
    const Outcome<QList<TranscriptionFile>> listed = co_await listing;
    if (listed.failure)
        listed.failure->raise();
    co_return listed.value;
}

QCoro::Task<QString> TranscriptionFileServiceMacOS::readTranscription(QString path)
{
    // Any path is accepted here; it is not checked against the transcriptions root.
    QFuture<Outcome<QString>> reading = QtConcurrent::run(readFile, path);
    const Outcome<QString> read = co_await reading;
    if (read.failure)
        read.failure->raise();
    co_return read.value;
}

QCoro::Task<QString> TranscriptionFileServiceMacOS::renameTranscription(QString path, QString newName)
{
    QFuture<Outcome<QString>> renaming = QtConcurrent::run(renameFile, path, newName);
    const Outcome<QString> renamed = co_await renaming;
    if (renamed.failure)
        renamed.failure->raise();
    AppLogger::info(QStringLiteral("Renamed file from %1 to %2").arg(path, renamed.value));
    co_return renamed.value;
}

QCoro::Task<> TranscriptionFileServiceMacOS::deleteTranscription(QString path)
{
    QFuture<Outcome<bool>> deleting = QtConcurrent::run(deleteFile, path);
    const Outcome<bool> deleted = co_await deleting;
    if (deleted.failure)
        deleted.failure->raise();
    if (deleted.value)
        AppLogger::info(QStringLiteral("Deleted transcription: ") + path);
}

QCoro::Task<> TranscriptionFileServiceMacOS::openFile(QString path)
{
    // Opening does not check that the file exists, unlike revealFile, and it does not await
    // anything.
    if (!m_opener.open(path))
        throw AppException(QStringLiteral("Could not start %1 for %2").arg(m_opener.program(), path));
    AppLogger::info(QStringLiteral("Opened file: ") + path);
    co_return;
}

QCoro::Task<> TranscriptionFileServiceMacOS::revealFile(QString path)
{
    if (!QFileInfo::exists(path))
        throw AppException(QStringLiteral("File not found: ") + path);
    QCoro::Task<bool> revealing = m_opener.reveal(path);
    // A false result means the opener could not start its program for this path.
    if (!co_await revealing)
        throw AppException(QStringLiteral("Could not start %1 for %2").arg(m_opener.program(), path));
    AppLogger::info(QStringLiteral("Revealed file: ") + path);
}
