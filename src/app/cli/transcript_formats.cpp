/*
 * Turns a finished FileTranscript into the bytes the command line writes. render picks a private
 * helper by TranscriptFormat and falls back to the plain text for txt. The json, srt and vtt
 * helpers walk the segments in order. srt and vtt share timestamp for cue times, differing only in
 * the fraction separator, and both use oneLine to keep each cue's text on one line. txt and json
 * end with one line break; each srt or vtt cue ends with a blank line.
 */
#include "transcript_formats.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace TranscriptFormats {

namespace {

double seconds(std::chrono::milliseconds time)
{
    // Converts milliseconds to fractional seconds for the json fields, so 1500 ms becomes 1.5.
    return double(time.count()) / 1000.0;
}

// One line per cue: a blank line inside a cue would end it.
QString oneLine(const QString &text)
{
    // The pattern is static, so it is compiled once. It swallows the whitespace around any run of
    // CR/LF, so "a \r\n\n b" becomes "a b".
    static const QRegularExpression breaks(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    // The copy is needed because replace changes its string in place. trimmed drops the space left
    // where the text began or ended with a break.
    return QString(text).replace(breaks, QStringLiteral(" ")).trimmed();
}

QByteArray json(const QString &file, const FileTranscript &transcript)
{
    QJsonArray segments;
    for (const TranscriptSegment &segment : transcript.segments) {
        segments.append(QJsonObject{{QStringLiteral("start"), seconds(segment.start)},
                                    {QStringLiteral("end"), seconds(segment.end)},
                                    {QStringLiteral("text"), segment.text}});
    }
    const QJsonObject object{{QStringLiteral("file"), file},
                             {QStringLiteral("text"), transcript.text},
                             {QStringLiteral("language"), transcript.language},
                             {QStringLiteral("duration"), seconds(transcript.duration)},
                             {QStringLiteral("chunkCount"), transcript.chunkCount},
                             {QStringLiteral("segments"), segments}};
    // Compact mode keeps the whole object on one line, and the appended '\n' ends that line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray srt(const FileTranscript &transcript)
{
    QString out;
    int number = 0;
    for (const TranscriptSegment &segment : transcript.segments) {
        // Cue numbers start at 1 because of the pre-increment. The three-argument arg fills %2 to
        // %4 in one pass, so a "%" in the segment text is not substituted again. For example, 0 to
        // 1500 ms gives "1\n00:00:00,000 --> 00:00:01,500\ntext\n\n".
        out += QStringLiteral("%1\n%2 --> %3\n%4\n\n")
                   .arg(++number)
                   .arg(timestamp(segment.start, QLatin1Char(',')), timestamp(segment.end, QLatin1Char(',')),
                        oneLine(segment.text));
    }
    return out.toUtf8();
}

QByteArray vtt(const FileTranscript &transcript)
{
    // The header must open the file, and with no segments it is the whole output.
    QString out = QStringLiteral("WEBVTT\n\n");
    for (const TranscriptSegment &segment : transcript.segments) {
        // Cue text is markup: "<" and "&" would start tags and entities.
        QString text = oneLine(segment.text);
        // "&" is escaped first; otherwise the "&" of "&lt;" would itself become "&amp;lt;".
        text.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
            .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
            .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
        out += QStringLiteral("%1 --> %2\n%3\n\n")
                   .arg(timestamp(segment.start, QLatin1Char('.')), timestamp(segment.end, QLatin1Char('.')),
                        text);
    }
    return out.toUtf8();
}

} // namespace

// Negative times clamp to zero, and hours are not wrapped, so they can exceed two digits. For
// example, 3723004 ms gives 1 hour, 3723004/60000 = 62, 62 % 60 = 2 minutes, 3723 % 60 = 3 seconds
// and 4 ms, which is "01:02:03,004".
QString timestamp(std::chrono::milliseconds time, QChar fractionSeparator)
{
    const qint64 ms = std::max<qint64>(0, time.count());
    return QStringLiteral("%1:%2:%3%4%5")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(fractionSeparator)
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

QByteArray render(TranscriptFormat format, const QString &file, const FileTranscript &transcript)
{
    switch (format) {
    case TranscriptFormat::json:
        return json(file, transcript);
    case TranscriptFormat::srt:
        return srt(transcript);
    case TranscriptFormat::vtt:
        return vtt(transcript);
    case TranscriptFormat::txt:
        break;
    }
    // txt, and any value outside the enum, falls through to the plain text plus one line break.
    return transcript.text.toUtf8() + '\n';
}

} // namespace TranscriptFormats
