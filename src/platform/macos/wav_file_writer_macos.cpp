#include "wav_file_writer_macos.h"

#include "shared/utils/private_files.h"

#include <QDateTime>
#include <QFileInfo>
#include <QtEndian>

#include <exception>
#include <limits>

namespace {

const QString fileAlreadyOpen =
    QStringLiteral("File already open. Call finalizeFile() or cancelFile() first.");
const QString noFileOpen = QStringLiteral("No file is currently open. Call createFile() first.");

constexpr qint64 riffSizeOffset = 4;
constexpr qint64 dataSizeOffset = 40;
// The RIFF size counts everything after its own field: 36 header bytes + data.
constexpr qint64 riffOverhead = 36;
// The largest data size both uint32 fields can hold, kept on a sample
// boundary; a recording longer than 37 hours declares no more than this.
constexpr qint64 maxDeclaredDataBytes = (std::numeric_limits<quint32>::max() - riffOverhead) & ~qint64(1);

QByteArray uint32Bytes(qint64 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(static_cast<quint32>(value), bytes.data());
    return bytes;
}

QByteArray uint16Bytes(int value)
{
    QByteArray bytes(2, Qt::Uninitialized);
    qToLittleEndian<quint16>(static_cast<quint16>(value), bytes.data());
    return bytes;
}

// The header as written at creation: both sizes 0, to be patched later.
QByteArray emptyHeader()
{
    QByteArray header;
    header.reserve(WavFileWriter::headerBytes);
    header += "RIFF";
    header += uint32Bytes(0);
    header += "WAVE";
    header += "fmt ";
    header += uint32Bytes(16);    // fmt chunk size
    header += uint16Bytes(1);     // PCM
    header += uint16Bytes(1);     // mono
    header += uint32Bytes(16000); // samples per second
    header += uint32Bytes(32000); // bytes per second
    header += uint16Bytes(2);     // block align
    header += uint16Bytes(16);    // bits per sample
    header += "data";
    header += uint32Bytes(0);
    return header;
}

} // namespace

WavFileWriterMacOS::WavFileWriterMacOS(Clock clock)
    : m_clock(std::move(clock))
{}

WavFileWriterMacOS::~WavFileWriterMacOS() = default;

QCoro::Task<QString> WavFileWriterMacOS::createFile(QString directory)
{
    AsyncMutex::Guard turn = co_await m_lock.lock();
    co_return _createFile(directory);
}

QCoro::Task<> WavFileWriterMacOS::appendFrame(QByteArray bytes)
{
    AsyncMutex::Guard turn = co_await m_lock.lock();
    _appendFrame(bytes);
}

QCoro::Task<QString> WavFileWriterMacOS::finalizeFile()
{
    AsyncMutex::Guard turn = co_await m_lock.lock();
    co_return _finalizeFile();
}

QCoro::Task<> WavFileWriterMacOS::cancelFile()
{
    AsyncMutex::Guard turn = co_await m_lock.lock();
    _cancelFile();
}

QCoro::Task<> WavFileWriterMacOS::dispose()
{
    AsyncMutex::Guard turn = co_await m_lock.lock();
    _dispose();
}

QString WavFileWriterMacOS::fileNameAt(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(time.time_since_epoch());
    const auto milliseconds = floor<std::chrono::milliseconds>(sinceEpoch);
    const auto microsecond = (sinceEpoch - milliseconds).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(milliseconds.count(), Qt::LocalTime);
    QString stamp = local.toString(QStringLiteral("yyyy-MM-dd'T'HH-mm-ss.zzz"));
    if (microsecond != 0)
        stamp += QStringLiteral("%1").arg(microsecond, 3, 10, QLatin1Char('0'));
    return QStringLiteral("recording_") + stamp + QStringLiteral(".wav");
}

QString WavFileWriterMacOS::_createFile(const QString &directory)
{
    if (m_file)
        throw StateError(fileAlreadyOpen);

    QString error;
    if (!PrivateFiles::makeFolder(directory, &error))
        throw FileSystemException(QStringLiteral("Cannot create directory"), directory, error);

    const QString separator = directory.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
    const QString path = directory + separator + fileNameAt(m_clock());
    auto file = std::make_unique<QFile>(path);
    // Unbuffered: every frame reaches the system at once, and a failed write
    // leaves nothing behind in the process to be written later out of place.
    if (!PrivateFiles::open(*file, QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw FileSystemException(QStringLiteral("Cannot open file"), path, file->errorString());

    m_file = std::move(file);
    m_path = path;
    m_dataBytes = 0;
    m_bytesSinceHeaderUpdate = 0;
    try {
        _write(emptyHeader());
    } catch (const FileSystemException &) {
        // A file without a whole header is no recording: leave none behind.
        m_file->close();
        QFile::remove(path);
        _reset();
        throw;
    }
    return path;
}

void WavFileWriterMacOS::_appendFrame(const QByteArray &bytes)
{
    _requireOpenFile();
    if (bytes.size() % 2 != 0)
        throw ArgumentError(
            QStringLiteral("Frame length must be even (PCM16 format). Got %1 bytes.").arg(bytes.size()));
    if (bytes.isEmpty())
        return;

    try {
        _write(bytes);
    } catch (const FileSystemException &) {
        _dropPartialFrame();
        throw;
    }
    m_dataBytes += bytes.size();
    m_bytesSinceHeaderUpdate += bytes.size();
    if (m_bytesSinceHeaderUpdate >= headerUpdateBytes)
        _patchHeader();
}

QString WavFileWriterMacOS::_finalizeFile()
{
    _requireOpenFile();
    // A failure here leaves the file open: the caller may still cancel it.
    _writeSizes();
    const QString path = *m_path;
    const std::optional<QString> closeError = _close();
    _reset();
    if (closeError)
        throw FileSystemException(QStringLiteral("Cannot close file"), path, *closeError);
    return path;
}

void WavFileWriterMacOS::_cancelFile()
{
    if (!m_file)
        return;
    const QString path = *m_path;
    _close(); // the file goes away: how it closed does not matter
    _reset();
    QFile file(path);
    if (file.exists() && !file.remove())
        throw FileSystemException(QStringLiteral("Cannot delete file"), path, file.errorString());
}

void WavFileWriterMacOS::_dispose()
{
    if (!m_file)
        return;
    const QString path = *m_path;
    const std::optional<QString> closeError = _close();
    _reset();
    if (closeError)
        throw FileSystemException(QStringLiteral("Cannot close file"), path, *closeError);
}

void WavFileWriterMacOS::_requireOpenFile() const
{
    if (!m_file)
        throw StateError(noFileOpen);
}

void WavFileWriterMacOS::_write(const QByteArray &bytes)
{
    // A write the system cuts short (file size limit, full disk) is retried
    // for the rest, which then reports the system's reason.
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 count = m_file->write(bytes.constData() + written, bytes.size() - written);
        if (count <= 0)
            throw FileSystemException(QStringLiteral("Cannot write to file"), *m_path, m_file->errorString());
        written += count;
    }
    if (!m_file->flush())
        throw FileSystemException(QStringLiteral("Cannot write to file"), *m_path, m_file->errorString());
}

void WavFileWriterMacOS::_seek(qint64 position)
{
    if (!m_file->seek(position))
        throw FileSystemException(QStringLiteral("Cannot set position in file"), *m_path,
                                  m_file->errorString());
}

void WavFileWriterMacOS::_writeSizes()
{
    const qint64 declared = std::min(m_dataBytes, maxDeclaredDataBytes);
    _seek(riffSizeOffset);
    _write(uint32Bytes(riffOverhead + declared));
    _seek(dataSizeOffset);
    _write(uint32Bytes(declared));
}

void WavFileWriterMacOS::_patchHeader()
{
    const qint64 position = m_file->pos();
    std::exception_ptr failure;
    try {
        _writeSizes();
    } catch (const FileSystemException &) {
        failure = std::current_exception();
    }
    // Back to the end even after a failure, so that no frame lands in the
    // header; the patch is tried again after the next frame.
    if (!m_file->seek(position) && !failure)
        failure = std::make_exception_ptr(FileSystemException(QStringLiteral("Cannot set position in file"),
                                                              *m_path, m_file->errorString()));
    if (failure)
        std::rethrow_exception(failure);
    m_bytesSinceHeaderUpdate = 0;
}

void WavFileWriterMacOS::_dropPartialFrame()
{
    // The system may have taken part of a failed frame (up to a size limit):
    // cut it off, so the file keeps whole samples and the next frame follows
    // the last whole one. Best effort: the write's own error is what counts.
    const qint64 end = headerBytes + m_dataBytes;
    m_file->resize(end);
    m_file->seek(end);
}

std::optional<QString> WavFileWriterMacOS::_close()
{
    m_file->close();
    if (m_file->error() != QFileDevice::NoError)
        return m_file->errorString();
    return std::nullopt;
}

void WavFileWriterMacOS::_reset()
{
    m_file.reset();
    m_path.reset();
    m_dataBytes = 0;
    m_bytesSinceHeaderUpdate = 0;
}
