#include "audio_channel.h"

namespace AudioChannel {

QVariant StartArgs::toVariant() const
{
    return QVariantMap{{QLatin1String(Key::sampleRate), sampleRate},
                       {QLatin1String(Key::channels), channels},
                       {QLatin1String(Key::format), format},
                       {QLatin1String(Key::autoIncreaseVolume), autoIncreaseVolume}};
}

StartArgs StartArgs::fromCall(const MethodCall &call)
{
    const QVariantMap map = call.arguments.toMap();
    return {map.value(QLatin1String(Key::sampleRate)).toInt(),
            map.value(QLatin1String(Key::channels)).toInt(), map.value(QLatin1String(Key::format)).toString(),
            map.value(QLatin1String(Key::autoIncreaseVolume)).toBool()};
}

QVariant StopReply::toVariant() const
{
    return QVariantMap{{QLatin1String(Key::audioData), audioData}};
}

std::optional<StopReply> StopReply::fromReply(const QVariant &reply)
{
    const QVariant data = reply.toMap().value(QLatin1String(Key::audioData));
    if (!data.isValid() || data.isNull())
        return std::nullopt;
    return StopReply{data.toByteArray()};
}

} // namespace AudioChannel
