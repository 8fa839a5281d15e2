/*
 * Encodes and reads back the version map and the last-check date of the update channel. Anything
 * malformed is treated as none rather than raised as an error.
 */
#include "sparkle_channel.h"

namespace SparkleChannel {

namespace {

// Gives none for a missing key and for any value that is not a QString, so a build number sent as
// a number reads as none, not as its digits.
std::optional<QString> optionalText(const QVariantMap &map, const char *key)
{
    const QVariant value = map.value(QLatin1String(key));
    if (value.metaType().id() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace

QVariant VersionReply::toVariant() const
{
    QVariantMap reply;
    if (version)
        reply.insert(QLatin1String(Key::version), *version);
    if (buildNumber)
        reply.insert(QLatin1String(Key::buildNumber), *buildNumber);
    return reply;
}

std::optional<VersionReply> VersionReply::fromReply(const QVariant &reply)
{
    if (reply.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = reply.toMap();
    return VersionReply{optionalText(map, Key::version), optionalText(map, Key::buildNumber)};
}

QString formatDate(const QDateTime &time)
{
    return time.toString(Qt::ISODateWithMs);
}

std::optional<QDateTime> parseDate(const QString &text)
{
    // The text is trimmed, so surrounding whitespace is accepted. The millisecond form is tried
    // first, then plain ISO-8601.
    QDateTime parsed = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

} // namespace SparkleChannel
