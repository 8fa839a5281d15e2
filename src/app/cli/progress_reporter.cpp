/*
 * Writes command-line progress to one stream in one of two modes chosen at construction. On a
 * terminal, step and chunk text stays on the current line without a newline, and a carriage return
 * plus line clear erases it before the next write. Elsewhere each event becomes its own flushed
 * line. m_barShown records whether such an unterminated line is on screen, so the next update or
 * error clears it first.
 */
#include "progress_reporter.h"

#include <unistd.h>

#include <algorithm>

namespace {

constexpr int barWidth = 30;

} // namespace

ProgressReporter::ProgressReporter(std::FILE *stream)
    : ProgressReporter(stream, isatty(fileno(stream)) == 1)
{}

ProgressReporter::ProgressReporter(std::FILE *stream, bool terminal)
    : m_stream(stream)
    , m_terminal(terminal)
{}

QString ProgressReporter::bar(int done, int total, int width)
{
    // A total of zero or less gives an empty bar instead of a division by zero. Otherwise filled
    // is done*width/total rounded down, kept within 0..width: 3 of 24 at width 30 gives 90/24 = 3
    // marks.
    const int filled = total <= 0 ? 0 : std::clamp(done * width / total, 0, width);
    return QLatin1Char('[') + QString(filled, QLatin1Char('#')) + QString(width - filled, QLatin1Char('-')) +
           QLatin1Char(']');
}

void ProgressReporter::step(const QString &file, const QString &what)
{
    if (m_terminal) {
        _clearBar();
        std::fputs(qPrintable(file + QStringLiteral(": ") + what), m_stream);
        m_barShown = true;
        std::fflush(m_stream);
        return;
    }
    _line(file + QStringLiteral(": ") + what);
}

void ProgressReporter::chunk(const QString &file, int chunk, int chunkCount)
{
    const QString counted = QStringLiteral("chunk %1 of %2").arg(chunk).arg(chunkCount);
    if (!m_terminal) {
        _line(file + QStringLiteral(": ") + counted);
        return;
    }
    _clearBar();
    // The bar shows the chunks already done.
    std::fputs(
        qPrintable(QStringLiteral("%1 %2 %3").arg(file, bar(chunk - 1, chunkCount, barWidth), counted)),
        m_stream);
    m_barShown = true;
    std::fflush(m_stream);
}

void ProgressReporter::done(const QString &file)
{
    // On a terminal, done only erases the line and prints nothing.
    if (m_terminal)
        _clearBar();
    else
        _line(file + QStringLiteral(": done"));
}

void ProgressReporter::error(const QString &file, const QString &message)
{
    error(file + QStringLiteral(": ") + message);
}

void ProgressReporter::error(const QString &message)
{
    if (m_terminal)
        _clearBar();
    _line(QStringLiteral("quillet: ") + message);
}

void ProgressReporter::_line(const QString &text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), m_stream);
    std::fflush(m_stream);
}

void ProgressReporter::_clearBar()
{
    if (!m_barShown)
        return;
    std::fputs("\r\033[K", m_stream); // back to the line's start, erase it
    m_barShown = false;
}
