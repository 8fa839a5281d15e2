/*
 * Lists, inspects, repairs and deletes audio recordings in a per-user folder under HOME, and pairs
 * each recording with transcripts found one folder below a transcripts root beside it. Each public
 * coroutine resolves the recordings folder first, which also caches HOME for _transcriptsRoot. It
 * then runs a free function from the anonymous namespace on a QtConcurrent worker and awaits its
 * QFuture. Workers report failures as values, such as an optional reason or a failure field, and
 * the coroutine turns them into exceptions. Transcript headers are read through the injected
 * HeaderReader rather than parsed here directly.
 */
#include "recordings_listing_service_macos.h"

#include "core/output/file_times.h"
#include "core/output/transcription_file.h"
#include "core/recordings/recording_source.h"
#include "core/recordings/wav_header_check.h"
#include "shared/utils/app_exception.h"
#include "shared/utils/app_logger.h"
#include "shared/utils/private_files.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtConcurrent>

#include <algorithm>

#include <unistd.h>

namespace {

const QStringList recordingExtensions{QStringLiteral("wav"), QStringLiteral("mp3"), QStringLiteral("flac")};

bool isRecording(const QFileInfo &file)
{
    // Matching is case-insensitive on the last suffix only: "a.WAV" counts, "a.wav.bak" does not.
    return recordingExtensions.contains(file.suffix().toLower());
}

bool isWav(const QFileInfo &file)
{
    return file.suffix().toLower() == QLatin1String("wav");
}

// The first bytes of the file; fewer when it is shorter, none when unreadable.
std::optional<QByteArray> readHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A short file yields fewer bytes than headerBytes. cleanUpOrphans checks the length before
    // repairing from such a header.
    return file.read(WavHeaderCheck::headerBytes);
}

// Calls `visit` with the path of every transcript: the ".txt" files one
// folder below the root, as folders and files come from the file system.
template <typename Visit>
void forEachTranscript(const QString &root, Visit visit)
{
    const QDir rootDir(root);
    if (!rootDir.exists())
        return;
    const QFileInfoList folders =
        rootDir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    for (const QFileInfo &folder : folders) {
        const QFileInfoList files =
            QDir(folder.absoluteFilePath()).entryInfoList(QDir::Files | QDir::Hidden, QDir::Unsorted);
        for (const QFileInfo &file : files) {
            const QString path = file.absoluteFilePath();
            // This suffix test is case-sensitive, unlike the recording suffix test.
            if (path.endsWith(QLatin1String(".txt")))
                visit(path);
        }
    }
}

// Source name → transcript path, the first transcript found winning.
using TranscriptIndex = QHash<QString, QString>;

TranscriptIndex indexTranscripts(const QString &root, const RecordingsListingServiceMacOS::HeaderReader &read)
{
    TranscriptIndex index;
    forEachTranscript(root, [&](const QString &path) {
        const std::optional<QString> source = read(path);
        // Two transcripts naming the same recording map to whichever was met first, and that order
        // follows the unsorted directory listing. Transcripts whose header names no source are
        // left out.
        if (source && !index.contains(*source))
            index.insert(*source, path);
    });
    return index;
}

std::optional<RecordingsListingService::TranscriptSource>
findSource(const QString &transcript, const QString &folder, const QString &root,
           const RecordingsListingServiceMacOS::HeaderReader &read)
{
    const std::optional<QString> name = read(transcript);
    if (!name)
        return std::nullopt;
    // The line is the file's content: only a recording of the folder counts.
    const RecordingSource::Resolution resolved = RecordingSource::resolve(folder, *name);
    // Any outcome other than found yields no source rather than an error.
    if (resolved.outcome != RecordingSource::Resolution::Outcome::found)
        return std::nullopt;
    RecordingsListingService::TranscriptSource source{resolved.path, {}};
    // The absolute form matches the absolute paths forEachTranscript passes, so the transcript
    // itself is not listed among the others.
    const QString self = QFileInfo(transcript).absoluteFilePath();
    forEachTranscript(root, [&](const QString &path) {
        // name is always set here, so a transcript whose header names no source never compares
        // equal.
        if (path != self && read(path) == name)
            source.otherTranscripts.append(path);
    });
    // Sorting makes the result independent of directory order.
    source.otherTranscripts.sort();
    return source;
}

// Why the file could not be removed; none when it is gone (or never was).
std::optional<QString> removeFile(const QString &path)
{
    const QFileInfo file(path);
    // A dangling link reports exists() as false; the isSymLink test keeps it, so the link itself
    // gets removed.
    if (!file.exists() && !file.isSymLink())
        return std::nullopt;
    QFile doomed(path);
    if (doomed.remove())
        return std::nullopt;
    return doomed.errorString();
}

struct Listing {
    QList<RecordingFile> recordings;
    std::optional<QString> failure;
};

Listing listFolder(const QString &folder, const QString &transcriptsRoot,
                   const RecordingsListingServiceMacOS::HeaderReader &read)
{
    Listing listing;
    const QDir dir(folder);
    // A missing folder gives an empty listing, not an error. An unreadable one records the folder
    // path as the failure.
    if (!dir.exists())
        return listing;
    if (!dir.isReadable()) {
        listing.failure = folder;
        return listing;
    }
    // The index is built once per listing and then looked up by file name for each recording.
    const TranscriptIndex transcripts = indexTranscripts(transcriptsRoot, read);
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    for (const QFileInfo &file : files) {
        if (!isRecording(file))
            continue;
        RecordingFile recording;
        recording.filePath = file.absoluteFilePath();
        recording.fileName = file.fileName();
        recording.sizeBytes = file.size();
        recording.createdAt = fileCreationTime(file);
        recording.modifiedAt = file.lastModified();
        if (isWav(file)) {
            const std::optional<QByteArray> header = readHeader(recording.filePath);
            // An unreadable WAV is logged and left out of the listing rather than failing the
            // whole call.
            if (!header) {
                AppLogger::error(QStringLiteral("Failed to process recording: ") + recording.filePath,
                                 QStringLiteral("cannot be read"));
                continue;
            }
            recording.duration = WavHeaderCheck::duration(*header, recording.sizeBytes);
            recording.isOrphaned = WavHeaderCheck::isOrphaned(*header);
            // Orphaned WAVs are flagged for recovery. MP3 and FLAC files keep the RecordingFile
            // defaults for duration and both flags.
            recording.needsRecovery = recording.isOrphaned;
        }
        const auto transcript = transcripts.constFind(recording.fileName);
        if (transcript != transcripts.constEnd()) {
            recording.hasTranscription = true;
            recording.transcriptionPath = *transcript;
        }
        listing.recordings.append(recording);
    }
    // Newest modification comes first; stable_sort keeps the unsorted directory order among equal
    // times.
    std::stable_sort(
        listing.recordings.begin(), listing.recordings.end(),
        [](const RecordingFile &a, const RecordingFile &b) { return a.modifiedAt > b.modifiedAt; });
    return listing;
}

// Writes sizes from the file's length into the header of a cut-off
// recording. It keeps its modification time: it was recorded then.
bool repair(const QString &path, const QByteArray &header, qint64 size, const QDateTime &modified)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray repaired = WavHeaderCheck::withSizesFor(header, size);
    // The chain short-circuits: a failed seek skips the write, and fsync runs only after a full
    // write and a successful flush.
    const bool written = file.seek(0) && file.write(repaired) == repaired.size() && file.flush() &&
                         ::fsync(file.handle()) == 0;
    // The modification time is restored even when writing failed, because a partial write would
    // have changed it.
    file.setFileTime(modified, QFileDevice::FileModificationTime);
    return written;
}

RecordingsListingService::OrphanCleanup cleanUpOrphans(const QString &folder)
{
    RecordingsListingService::OrphanCleanup done;
    // Links are left alone: repairing one would write wherever it points.
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo &file : files) {
        if (!isWav(file))
            continue;
        const QString path = file.absoluteFilePath();
        const std::optional<QByteArray> header = readHeader(path);
        if (!header || !WavHeaderCheck::isOrphaned(*header))
            continue;
        const qint64 size = file.size();
        // Repair needs a complete header plus at least two bytes beyond it. With headerBytes = N,
        // a file of N+1 bytes falls through to deletion, while N+2 bytes is repaired.
        if (header->size() == WavHeaderCheck::headerBytes && size > WavHeaderCheck::headerBytes + 1) {
            if (repair(path, *header, size, file.lastModified())) {
                AppLogger::info(QStringLiteral("Repaired interrupted recording: ") + path);
                ++done.repaired;
            } else {
                AppLogger::error(QStringLiteral("Failed to repair orphaned recording: ") + path,
                                 QStringLiteral("cannot write its header"));
            }
            continue;
        }
        // Orphans with a truncated header, or too short to repair, are deleted outright.
        QFile doomed(path);
        if (doomed.remove()) {
            AppLogger::info(QStringLiteral("Deleted orphaned recording: ") + path);
            ++done.deleted;
        } else {
            AppLogger::error(QStringLiteral("Failed to delete orphaned recording: ") + path,
                             doomed.errorString());
        }
    }
    return done;
}

} // namespace

std::optional<QString> RecordingsListingServiceMacOS::readSourceName(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The header ends at the separator; the same rule as reading the whole
    // text, on the lines before it.
    QByteArray header;
    // Reading stops at the first line starting with "---", so the transcript body is not read.
    // Without a separator, the whole file becomes the header.
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (line.startsWith("---"))
            break;
        header += line;
    }
    // An I/O error during reading yields no name rather than a name parsed from a partial header.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return TranscriptionMetadata::fromContent(QString::fromUtf8(header)).sourceName;
}

RecordingsListingServiceMacOS::RecordingsListingServiceMacOS(HeaderReader readHeader)
    : m_readHeader(std::move(readHeader))
{}

QString RecordingsListingServiceMacOS::recordingsDirectory()
{
    // The folder is resolved once; later calls return the cached path even if HOME changes.
    if (m_folder)
        return *m_folder;
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        throw AppException(QStringLiteral("HOME environment variable not set"));
    const QString folder = home + QStringLiteral("/Quillet/Live");
    // Creation is attempted only when nothing exists at the path.
    if (!QFileInfo::exists(folder) && !PrivateFiles::makeFolder(folder))
        throw FileSystemException(QStringLiteral("Cannot create directory"), folder);
    // m_home is set together with m_folder, so _transcriptsRoot may be called only after this has
    // succeeded once.
    m_home = home;
    m_folder = folder;
    return folder;
}

QString RecordingsListingServiceMacOS::_transcriptsRoot() const
{
    // m_home is dereferenced without a check; every caller runs recordingsDirectory first.
    return *m_home + QStringLiteral("/Quillet/Transcriptions");
}

QCoro::Task<QList<RecordingFile>> RecordingsListingServiceMacOS::listRecordings()
{
    const QString folder = recordingsDirectory();
    AppLogger::info(QStringLiteral("Listing recordings from: ") + folder);
    // The worker calls m_readHeader on its own thread for every transcript under the root.
    QFuture<Listing> listing = QtConcurrent::run(listFolder, folder, _transcriptsRoot(), m_readHeader);
    const Listing listed = co_await listing;
    if (listed.failure)
        throw FileSystemException(QStringLiteral("Directory listing failed"), *listed.failure,
                                  QStringLiteral("Permission denied"));
    AppLogger::info(QStringLiteral("Found %1 recordings").arg(listed.recordings.size()));
    co_return listed.recordings;
}

QCoro::Task<std::optional<QString>> RecordingsListingServiceMacOS::findTranscriptionForRecording(QString path)
{
    // This call is made only for its effect of resolving HOME, which _transcriptsRoot needs.
    recordingsDirectory();
    // Matching uses the file name alone, so any path with the same name finds the same transcript.
    const QString name = QFileInfo(path).fileName();
    QFuture<TranscriptIndex> indexing = QtConcurrent::run(indexTranscripts, _transcriptsRoot(), m_readHeader);
    const TranscriptIndex index = co_await indexing;
    const auto found = index.constFind(name);
    co_return found == index.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

QCoro::Task<std::optional<std::chrono::milliseconds>>
RecordingsListingServiceMacOS::getWavDuration(QString path)
{
    const QFileInfo file(path);
    // This runs on the calling thread. Anything that is not a regular file gives no duration, and
    // the suffix is not checked.
    const std::optional<QByteArray> header = file.isFile() ? readHeader(path) : std::nullopt;
    co_return header ? WavHeaderCheck::duration(*header, file.size()) : std::nullopt;
}

QCoro::Task<bool> RecordingsListingServiceMacOS::isOrphanedWav(QString path)
{
    if (!QFileInfo::exists(path))
        co_return false;
    const std::optional<QByteArray> header = readHeader(path);
    // A file that exists but cannot be read is reported as not orphaned.
    co_return header &&WavHeaderCheck::isOrphaned(*header);
}

QCoro::Task<RecordingsListingService::OrphanCleanup> RecordingsListingServiceMacOS::deleteOrphanedRecordings()
{
    const QString folder = recordingsDirectory();
    QFuture<OrphanCleanup> cleaning = QtConcurrent::run(cleanUpOrphans, folder);
    const OrphanCleanup done = co_await cleaning;
    // Deleted and repaired counts are logged separately, and only when nonzero.
    if (done.deleted > 0)
        AppLogger::info(QStringLiteral("Cleaned up %1 orphaned recording(s)").arg(done.deleted));
    if (done.repaired > 0)
        AppLogger::info(QStringLiteral("Repaired %1 interrupted recording(s)").arg(done.repaired));
    co_return done;
}

QCoro::Task<std::optional<RecordingsListingService::TranscriptSource>>
RecordingsListingServiceMacOS::findRecordingForTranscription(QString path)
{
    const QString folder = recordingsDirectory();
    QFuture<std::optional<TranscriptSource>> finding =
        QtConcurrent::run(findSource, path, folder, _transcriptsRoot(), m_readHeader);
    co_return co_await finding;
}

QCoro::Task<> RecordingsListingServiceMacOS::deleteRecording(QString path)
{
    const QString folder = QDir::cleanPath(recordingsDirectory());
    // Only direct children of the recordings folder are accepted: the file's cleaned parent must
    // equal the cleaned folder. So "folder/sub/a.wav" and "folder/../a.wav" are refused before any
    // worker runs.
    if (QDir::cleanPath(QFileInfo(path).absolutePath()) != folder)
        throw ArgumentError(QStringLiteral("Not a recording in %1: %2").arg(folder, path));
    // A file that is already gone counts as deleted, because removeFile reports no failure for it.
    QFuture<std::optional<QString>> removing = QtConcurrent::run(removeFile, path);
    const std::optional<QString> failure = co_await removing;
    if (failure)
        throw FileSystemException(QStringLiteral("Cannot delete file"), path, *failure);
    AppLogger::info(QStringLiteral("Deleted recording: ") + path);
}
