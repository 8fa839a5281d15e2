/*
 * Renders a LogEntry as a boxed text block. format builds its three rules once, then adds the
 * timestamp with the level label, the message, and the optional error and stack trace, with a
 * dotted divider between sections. Every text section goes through appendWrapped, the only place
 * lines are cut, so each content row starts with the frame's left bar and holds at most
 * contentWidth code points.
 */
#include "log_entry_formatter.h"

#include <QStringList>

namespace {

// 118 code points per row; with the two-character prefix a row spans exactly width columns.
constexpr int contentWidth = LogEntryFormatter::width - 2; // after "│ "

QString rule(QChar first, QChar fill)
{
    // One corner plus 119 fill characters gives 120 columns, followed by a newline.
    return QString(first) + QString(LogEntryFormatter::width - 1, fill) + QLatin1Char('\n');
}

// Cuts a text into lines that fit the frame, counting code points so that a
// character outside the basic plane is never split.
void appendWrapped(QString &out, const QString &text)
{
    QString expanded = text;
    expanded.replace(QLatin1Char('\t'), QStringLiteral("    "));
    expanded.remove(QLatin1Char('\r'));
    const QStringList lines = expanded.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QList<uint> codePoints = line.toUcs4();
        qsizetype start = 0;
        // A do-while, so an empty input line still yields a bare "│ " row. A 250-code-point line
        // gives pieces of 118, 118 and 14.
        do {
            const qsizetype length = std::min<qsizetype>(contentWidth, codePoints.size() - start);
            QString piece =
                QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.constData() + start), length);
            // Trailing spaces, often left where a line was cut, are dropped so no row ends in
            // blanks.
            while (piece.endsWith(QLatin1Char(' ')))
                piece.chop(1);
            out += QStringLiteral("│ ") + piece + QLatin1Char('\n');
            start += length;
        } while (start < codePoints.size());
    }
}

} // namespace

QString logLevelLabel(LogLevel level)
{
    switch (level) {
    case LogLevel::debug:
        return QStringLiteral("DEBUG");
    case LogLevel::info:
        return QStringLiteral("INFO");
    case LogLevel::warning:
        return QStringLiteral("WARNING");
    case LogLevel::error:
        return QStringLiteral("ERROR");
    case LogLevel::fatal:
        return QStringLiteral("FATAL");
    }
    // Reached only for a value outside the five enumerators; the label is then empty.
    return {};
}

namespace LogEntryFormatter {

QString format(const LogEntry &entry)
{
    static const QString top = rule(QChar(0x250C), QChar(0x2500));
    static const QString divider = rule(QChar(0x251C), QChar(0x2504));
    static const QString bottom = rule(QChar(0x2514), QChar(0x2500));

    QString out = top;
    appendWrapped(out, entry.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QLatin1Char(' ') +
                           logLevelLabel(entry.level));
    out += divider;
    appendWrapped(out, entry.message);
    if (entry.error) {
        out += divider;
        appendWrapped(out, *entry.error);
    }
    // A set error gets a section even when it is empty, but an empty stack trace gets none.
    if (entry.stackTrace && !entry.stackTrace->isEmpty()) {
        out += divider;
        appendWrapped(out, *entry.stackTrace);
    }
    out += bottom;
    return out;
}

} // namespace LogEntryFormatter
