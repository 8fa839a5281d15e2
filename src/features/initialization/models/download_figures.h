#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <chrono>

// The figures of a model download as the user reads them: "48 MB of 148 MB ·
// 2.1 MB/s · 50 s left". The speed is taken over the last few seconds, so a
// stall shows at once; no speed and no time are guessed from less than half a
// second of data.
class DownloadFigures {
public:
    explicit DownloadFigures(qint64 totalBytes);

    // `received` bytes at `elapsed` since the download (or its retry) began.
    QString update(qint64 received, std::chrono::milliseconds elapsed);
    // A new attempt starts from zero.
    void restart();

    // "148 MB", "8.4 MB", "512 KB": decimal units, as download sizes are read.
    static QString formatBytes(qint64 bytes);
    // "50 s", "2 min", "1 h 5 min".
    static QString formatDuration(qint64 seconds);
    // "Connection failed, retrying in 4 s (attempt 2 of 3)".
    static QString retryText(qint64 seconds, int attempt, int attempts);

    // How much recent history the speed is taken from.
    static constexpr std::chrono::milliseconds speedWindow{3000};
    static constexpr std::chrono::milliseconds minimumSpan{500};

private:
    qint64 m_total;
    QList<QPair<qint64, qint64>> m_samples; // elapsed ms, bytes
};
