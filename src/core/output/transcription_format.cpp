/*
 * Turns a transcript into file text and back, and derives the file names it is saved under.
 * sanitizeName cleans a source name into a stem that renamedFileName and fileName build on;
 * fileName adds fileStamp's minute stamp and, on later attempts, a counter. buildContent writes a
 * "# Transcription" line, "Key: value" header lines, a "---" separator and the text, and
 * parseForDisplay reads that same shape back. The header marker and the separator must therefore
 * stay the same in both.
 */
#include "transcription_format.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace TranscriptionFormat {

QString sanitizeName(const QString &name)
{
    // lastIndexOf gives -1 when there is no '/', so mid(0) keeps the whole name: "a/b/Talk.m4a"
    // gives "Talk.m4a", "Talk.m4a" stays as it is.
    QString base = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    // A leading dot that is the only one belongs to the name.
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    // Only the text after the last dot goes: "Talk.m4a" gives "Talk" and "a.b.c" gives "a.b",
    // while ".notes" has its dot at 0 and stays whole.
    if (dot > 0)
        base.truncate(dot);

    static const QString refused = QStringLiteral("<>:\"/\\|?*");
    for (QChar &c : base) {
        if (refused.contains(c))
            c = QLatin1Char('_');
    }
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    static const QRegularExpression dashes(QStringLiteral("-+"));
    // White space is turned into dashes before the runs of dashes are collapsed, so "a - b"
    // becomes "a---b" and then "a-b".
    base.replace(whiteSpace, QStringLiteral("-"));
    base.replace(dashes, QStringLiteral("-"));
    // After collapsing, at most one dash can sit at each end, so removing a single one is enough.
    if (base.startsWith(QLatin1Char('-')))
        base.remove(0, 1);
    if (base.endsWith(QLatin1Char('-')))
        base.chop(1);
    return base;
}

std::optional<QString> renamedFileName(const QString &newName)
{
    static const QString extension = QStringLiteral(".txt");
    QString stem = sanitizeName(newName);
    // sanitizeName has already cut off the last extension, so this only catches a ".txt" that was
    // left behind, as in "a.txt.txt" or a bare ".txt" (whose dot at 0 was kept).
    if (stem.endsWith(extension))
        stem.chop(extension.size());
    while (stem.startsWith(QLatin1Char('.')))
        stem.remove(0, 1);
    if (stem.isEmpty())
        return std::nullopt;
    return stem + extension;
}

QString fileStamp(const QDateTime &time)
{
    // The C locale keeps the digits and the pattern the same whatever the user's locale is.
    return QLocale::c().toString(time, QStringLiteral("yyyy-MM-dd_HH-mm"));
}

QString fileName(const QString &base, const QString &stamp, int attempt)
{
    QString numbered = base;
    // An attempt of 1 or less keeps the base unchanged. Base "Talk" with attempt 2 gives
    // "Talk-2_<stamp>.txt"; an empty base with attempt 3 gives "3_<stamp>.txt".
    if (attempt > 1)
        numbered =
            base.isEmpty() ? QString::number(attempt) : base + QLatin1Char('-') + QString::number(attempt);
    return numbered + QLatin1Char('_') + stamp + QStringLiteral(".txt");
}

QString buildContent(const QString &text, const QString &sourceName, TranscriptionFileSource source,
                     const QDateTime &time, std::optional<double> durationSeconds,
                     std::optional<double> confidence)
{
    QString content = QStringLiteral("# Transcription\n");
    content += QStringLiteral("Date: ") + QLocale::c().toString(time, QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
               QLatin1Char('\n');
    content += QStringLiteral("Type: ") + transcriptionTypeLabel(source) + QLatin1Char('\n');
    content += QStringLiteral("Source: ") + sourceName + QLatin1Char('\n');
    // A value that is not a number has no meaningful text; the line is left out.
    if (durationSeconds && std::isfinite(*durationSeconds))
        content +=
            QStringLiteral("Duration: ") + QString::number(*durationSeconds, 'f', 1) + QStringLiteral("s\n");
    // A duration of 12.345 prints as "12.3s", and a confidence of 0.874 is rounded from 87.4 to
    // "87%".
    if (confidence && std::isfinite(*confidence))
        content += QStringLiteral("Confidence: ") + QString::number(std::llround(*confidence * 100.0)) +
                   QStringLiteral("%\n");
    content += QStringLiteral("\n---\n\n");
    content += text;
    content += QLatin1Char('\n');
    return content;
}

DisplayParts parseForDisplay(const QString &content)
{
    DisplayParts parts;
    const QStringList lines = content.split(QLatin1Char('\n'));
    qsizetype bodyStart = 0;
    // The header is parsed only when the first line starts with the marker. When no "---" line
    // follows, bodyStart stays 0: the whole content, header lines included, becomes the body, even
    // though header entries were collected.
    if (lines.size() > 1 && lines.first().startsWith(QLatin1String("# Transcription"))) {
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QString &line = lines.at(i);
            if (line.trimmed() == QLatin1String("---")) {
                bodyStart = i + 1;
                break;
            }
            const qsizetype colon = line.indexOf(QLatin1Char(':'));
            // A colon at 0 or none at all (-1) means there is no key, and the line is skipped.
            if (colon < 1)
                continue;
            const QString key = line.left(colon).trimmed();
            const QString value = line.mid(colon + 1).trimmed();
            if (key.isEmpty() || value.isEmpty())
                continue;
            // For a repeated key the later value wins, but the entry keeps the position where the
            // key first appeared.
            auto existing = std::find_if(parts.header.begin(), parts.header.end(),
                                         [&](const auto &entry) { return entry.first == key; });
            if (existing != parts.header.end())
                existing->second = value;
            else
                parts.header.append({key, value});
        }
    }
    qsizetype first = bodyStart;
    // Blank lines after the separator are skipped; the final trimmed() then removes any remaining
    // white space at both ends.
    while (first < lines.size() && lines.at(first).trimmed().isEmpty())
        ++first;
    parts.body = lines.mid(first).join(QLatin1Char('\n')).trimmed();
    return parts;
}

} // namespace TranscriptionFormat
