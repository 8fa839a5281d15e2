/*
 * Builds and reads the decodeAudioFile messages. fromCall fills in defaults, then refuses bad
 * arguments by throwing PlatformException with "INVALID_ARGUMENTS". The reply's original rate and
 * channel count are optional: they are left out when absent and read back as none.
 */
#include "audio_file_channel.h"

#include <QFileInfo>

namespace AudioFileChannel {

namespace {

std::optional<int> optionalInt(const QVariant &value)
{
    // A missing entry is null and gives none; any other value goes through toInt, so a text like
    // "abc" reads as 0.
    return value.isNull() ? std::nullopt : std::optional<int>(value.toInt());
}

} // namespace

QVariant DecodeArgs::toVariant() const
{
    return QVariantMap{{QLatin1String(Key::filePath), filePath},
                       {QLatin1String(Key::targetSampleRate), targetSampleRate},
                       {QLatin1String(Key::targetChannels), targetChannels}};
}

DecodeArgs DecodeArgs::fromCall(const MethodCall &call)
{
    const QVariantMap map = call.arguments.toMap();
    const QString path = map.value(QLatin1String(Key::filePath)).toString();
    // The default only replaces an absent key; a present null rate converts to 0 and is refused
    // below.
    const QVariant rate = map.value(QLatin1String(Key::targetSampleRate), DecodeArgs().targetSampleRate);
    const QVariant channels = map.value(QLatin1String(Key::targetChannels), DecodeArgs().targetChannels);
    const QString invalid = QString::fromLatin1(ErrorCode::invalidArguments);
    if (path.isEmpty() || !QFileInfo(path).isAbsolute())
        throw PlatformException(invalid, QStringLiteral("filePath must be an absolute path"));
    // For example, 48000 passes, while 0 and 400000 are refused; the message shows the value as
    // sent.
    if (rate.toInt() <= 0 || rate.toInt() > 384000)
        throw PlatformException(invalid,
                                QStringLiteral("Unsupported target sample rate: %1").arg(rate.toString()));
    if (channels.toInt() != 1)
        throw PlatformException(
            invalid, QStringLiteral("Unsupported target channel count: %1").arg(channels.toString()));
    return {path, rate.toInt(), channels.toInt()};
}

QVariant DecodeReply::toVariant() const
{
    QVariantMap reply{{QLatin1String(Key::pcmData), pcmData}};
    // Absent optionals are left out of the map, so fromReply reads them back as none.
    if (originalSampleRate)
        reply.insert(QLatin1String(Key::originalSampleRate), *originalSampleRate);
    if (originalChannels)
        reply.insert(QLatin1String(Key::originalChannels), *originalChannels);
    return reply;
}

std::optional<DecodeReply> DecodeReply::fromReply(const QVariant &reply)
{
    // Only a missing reply gives none; a map without "pcmData" yields empty data.
    if (!reply.isValid() || reply.isNull())
        return std::nullopt;
    const QVariantMap map = reply.toMap();
    return DecodeReply{map.value(QLatin1String(Key::pcmData)).toByteArray(),
                       optionalInt(map.value(QLatin1String(Key::originalSampleRate))),
                       optionalInt(map.value(QLatin1String(Key::originalChannels)))};
}

} // namespace AudioFileChannel
