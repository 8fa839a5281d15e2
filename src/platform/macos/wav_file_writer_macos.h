#pragma once

#include "core/audio/wav_file_writer.h"
#include "shared/utils/async_mutex.h"

#include <QFile>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// WavFileWriter over a random-access file. Frames go straight to the system
// (no buffer in the process), so a killed process loses nothing it has
// appended; the header lags behind by at most one update interval.
class WavFileWriterMacOS : public WavFileWriter {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // `clock` names new files; tests fix it to know the name in advance.
    explicit WavFileWriterMacOS(Clock clock = std::chrono::system_clock::now);
    ~WavFileWriterMacOS() override;

    QCoro::Task<QString> createFile(QString directory) override;
    QCoro::Task<> appendFrame(QByteArray bytes) override;
    QCoro::Task<QString> finalizeFile() override;
    QCoro::Task<> cancelFile() override;
    QCoro::Task<> dispose() override;

    // "recording_2025-03-14T09-26-53.589.wav": local time, milliseconds, and
    // microseconds only when they are not zero.
    static QString fileNameAt(std::chrono::system_clock::time_point time);

private:
    // The steps themselves are plain functions run under the lock: they never
    // suspend, so nothing can interleave with them.
    QString _createFile(const QString &directory);
    void _appendFrame(const QByteArray &bytes);
    QString _finalizeFile();
    void _cancelFile();
    void _dispose();

    void _requireOpenFile() const;
    void _write(const QByteArray &bytes);
    void _seek(qint64 position);
    void _writeSizes();
    void _patchHeader();
    void _dropPartialFrame();
    std::optional<QString> _close();
    void _reset();

    Clock m_clock;
    std::unique_ptr<QFile> m_file;
    std::optional<QString> m_path;
    qint64 m_dataBytes = 0;
    qint64 m_bytesSinceHeaderUpdate = 0;
    AsyncMutex m_lock;
};
