/*
 * Builds the two text forms of a history record: a readable toString and a JSON text whose keys
 * follow the struct's declaration order. Absent optional fields appear as "null" in both forms,
 * the source as its enumerator name and the timestamp as ISO-8601 with milliseconds. Each segment
 * is rendered through its own toString or toJson and nested inside the record's output.
 */
#include "transcription_record.h"

#include "features/settings/models/settings_state.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// An absent value prints as "null", the same word the JSON form uses, so the two forms read alike.
QString optionalText(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("null");
}

// An absent value becomes JSON null, so its key is still written rather than left out.
QJsonValue jsonOf(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

} // namespace

QString transcriptionSourceName(TranscriptionSource source)
{
    // Anything other than fileUpload yields "liveRecording"; with two enumerators each maps to its
    // own name.
    return source == TranscriptionSource::fileUpload ? QStringLiteral("fileUpload")
                                                     : QStringLiteral("liveRecording");
}

QString transcriptionSourceToString(TranscriptionSource source)
{
    return QStringLiteral("TranscriptionSource.") + transcriptionSourceName(source);
}

QString TranscriptionSegment::toString() const
{
    return QStringLiteral("TranscriptionSegment(text: %1, startMs: %2, endMs: %3)")
        .arg(text)
        .arg(startMs)
        .arg(endMs);
}

QJsonObject TranscriptionSegment::toJson() const
{
    // QJsonValue keeps numbers as double, so the millisecond counts are converted; they stay exact
    // up to 2^53.
    return {{QStringLiteral("text"), text},
            {QStringLiteral("startMs"), double(startMs)},
            {QStringLiteral("endMs"), double(endMs)}};
}

QString TranscriptionRecord::toString() const
{
    QStringList parts;
    for (const TranscriptionSegment &segment : segments)
        parts.append(segment.toString());
    // Each half is filled by its own .arg call before the halves are joined, so a "%2" inside the
    // transcript text is never taken for a placeholder of the second half.
    return QStringLiteral("TranscriptionRecord(id: %1, text: %2, timestamp: %3, durationMs: %4, source: %5, "
                          "originalFileName: %6, language: %7, confidence: %8, chunkCount: %9, ")
               .arg(id, text, timestamp.toString(Qt::ISODateWithMs), QString::number(durationMs),
                    transcriptionSourceToString(source), optionalText(originalFileName),
                    optionalText(language), formatReal(confidence),
                    chunkCount ? QString::number(*chunkCount) : QStringLiteral("null")) +
           QStringLiteral("savedFilePath: %1, segments: [%2])")
               .arg(optionalText(savedFilePath), parts.join(QStringLiteral(", ")));
}

QString TranscriptionRecord::toJson() const
{
    QJsonArray segmentList;
    for (const TranscriptionSegment &segment : segments)
        segmentList.append(segment.toJson());
    // An ordered list of pairs keeps the declaration order that a QJsonObject would lose.
    const QList<std::pair<const char *, QJsonValue>> fields = {
        {"id", id},
        {"text", text},
        {"timestamp", timestamp.toString(Qt::ISODateWithMs)},
        {"durationMs", double(durationMs)},
        {"source", transcriptionSourceName(source)},
        {"originalFileName", jsonOf(originalFileName)},
        {"language", jsonOf(language)},
        {"confidence", confidence},
        {"chunkCount", chunkCount ? QJsonValue(*chunkCount) : QJsonValue(QJsonValue::Null)},
        {"savedFilePath", jsonOf(savedFilePath)},
        {"segments", segmentList}};
    // QJsonObject sorts its keys: the object is written field by field.
    QStringList members;
    for (const auto &[key, value] : fields) {
        // A QJsonDocument holds only an object or an array, so the value is wrapped in a
        // one-element array and the brackets are cut off: "a" is written as ["a"], and mid keeps
        // "a" with its quotes and escapes.
        const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // Keys are fixed literals needing no escaping, so they are quoted by hand.
        members.append(QLatin1Char('"') + QLatin1String(key) + QStringLiteral("\":") +
                       QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2)));
    }
    // Commas with no spaces match the compact output of the values.
    return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
}
