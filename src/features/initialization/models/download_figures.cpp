/*
 * Turns download progress into the text shown under the bar. update() keeps (elapsed ms, bytes)
 * samples trimmed to about the speed window and always reports received of total. It adds speed
 * and time left only once the samples span minimumSpan. restart() empties the samples for a new
 * attempt, and the static formatters also serve the retry countdown.
 */
#include "download_figures.h"

#include <cmath>

DownloadFigures::DownloadFigures(qint64 totalBytes)
    : m_total(totalBytes)
{}

void DownloadFigures::restart()
{
    m_samples.clear();
}

QString DownloadFigures::update(qint64 received, std::chrono::milliseconds elapsed)
{
    const qint64 now = elapsed.count();
    m_samples.append({now, received});
    // At least two samples are kept, and the oldest is dropped while the second is itself
    // speedWindow old. This leaves the first sample as the newest one at or before the window's
    // start. For example, samples at 0, 1000 and 3500 ms with now at 3500 give 2500 < 3000, so
    // none are dropped.
    while (m_samples.size() > 2 && now - m_samples.at(1).first >= speedWindow.count())
        m_samples.removeFirst();
    QString text = QStringLiteral("%1 of %2").arg(formatBytes(received), formatBytes(m_total));
    const qint64 span = now - m_samples.first().first;
    // When the first sample is under 500 ms old, as right after a restart, only the byte counts
    // show.
    if (span < minimumSpan.count())
        return text;
    // For example, 6,300,000 more bytes over 3000 ms give 2,100,000 B/s, shown as "2.1 MB/s".
    const double bytesPerSecond = double(received - m_samples.first().second) * 1000.0 / double(span);
    text += QStringLiteral(" · %1/s").arg(formatBytes(qint64(std::llround(bytesPerSecond))));
    // Below one byte a second, or with nothing left to receive, no time is estimated, since a
    // stall would give an absurd figure.
    if (bytesPerSecond >= 1.0 && received < m_total) {
        // Rounds up: 100,000,000 bytes left at 2,100,000 B/s is 47.6, shown as "48 s".
        const auto left = qint64(std::ceil(double(m_total - received) / bytesPerSecond));
        text += QStringLiteral(" · %1 left").arg(formatDuration(left));
    }
    return text;
}

QString DownloadFigures::formatBytes(qint64 bytes)
{
    const double value = double(std::max<qint64>(0, bytes));
    if (value >= 1e9)
        return QString::number(value / 1e9, 'f', 1) + QStringLiteral(" GB");
    // From 10 MB whole megabytes are shown, below that one decimal: 148,000,000 gives "148 MB" and
    // 8,400,000 gives "8.4 MB".
    if (value >= 1e7)
        return QString::number(std::llround(value / 1e6)) + QStringLiteral(" MB");
    if (value >= 1e6)
        return QString::number(value / 1e6, 'f', 1) + QStringLiteral(" MB");
    if (value >= 1e3)
        return QString::number(std::llround(value / 1e3)) + QStringLiteral(" KB");
    return QString::number(qint64(value)) + QStringLiteral(" B");
}

QString DownloadFigures::formatDuration(qint64 seconds)
{
    seconds = std::max<qint64>(0, seconds);
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(seconds);
    // Rounds to the nearest minute: 89 s gives (89+30)/60 = 1 min and 90 s gives 2 min. 3900 s
    // gives 65 min, shown as "1 h 5 min".
    const qint64 minutes = (seconds + 30) / 60;
    if (minutes < 60)
        return QStringLiteral("%1 min").arg(minutes);
    return QStringLiteral("%1 h %2 min").arg(minutes / 60).arg(minutes % 60);
}

QString DownloadFigures::retryText(qint64 seconds, int attempt, int attempts)
{
    return QStringLiteral("Connection failed, retrying in %1 s (attempt %2 of %3)")
        .arg(seconds)
        .arg(attempt)
        .arg(attempts);
}
