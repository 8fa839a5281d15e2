/*
 * Converts the audio contract's structs to and from channel maps under the Key names. The writers
 * emit every field, except an empty deviceId. The readers are lenient: a missing or mistyped entry
 * reads as zero, false or empty instead of failing, and only StopReply can report none.
 */
#include "audio_channel.h"

namespace AudioChannel {

QVariant StartArgs::toVariant() const
{
    QVariantMap map{{QLatin1String(Key::sampleRate), sampleRate},
                    {QLatin1String(Key::channels), channels},
                    {QLatin1String(Key::format), format},
                    {QLatin1String(Key::autoIncreaseVolume), autoIncreaseVolume}};
    // Only a chosen input is named; without one the host takes the default.
    if (!deviceId.isEmpty())
        map.insert(QLatin1String(Key::deviceId), deviceId);
    return map;
}

StartArgs StartArgs::fromCall(const MethodCall &call)
{
    const QVariantMap map = call.arguments.toMap();
    // The braced values must follow StartArgs' field order: sampleRate, channels, format,
    // autoIncreaseVolume, deviceId.
    return {map.value(QLatin1String(Key::sampleRate)).toInt(),
            map.value(QLatin1String(Key::channels)).toInt(), map.value(QLatin1String(Key::format)).toString(),
            map.value(QLatin1String(Key::autoIncreaseVolume)).toBool(),
            map.value(QLatin1String(Key::deviceId)).toString()};
}

QVariant StopReply::toVariant() const
{
    return QVariantMap{{QLatin1String(Key::audioData), audioData}};
}

std::optional<StopReply> StopReply::fromReply(const QVariant &reply)
{
    const QVariant data = reply.toMap().value(QLatin1String(Key::audioData));
    // A reply that is not a map, or a map without "audioData", gives none.
    if (!data.isValid() || data.isNull())
        return std::nullopt;
    return StopReply{data.toByteArray()};
}

QVariant InputDevice::toVariant() const
{
    return QVariantMap{{QLatin1String(Key::id), id}, {QLatin1String(Key::description), description}};
}

QList<InputDevice> InputDevice::listFromReply(const QVariant &reply)
{
    QList<InputDevice> devices;
    // A reply that is not a list yields no devices; the remaining entries keep the reply's order.
    for (const QVariant &entry : reply.toList()) {
        const QVariantMap map = entry.toMap();
        const QString id = map.value(QLatin1String(Key::id)).toString();
        if (!id.isEmpty())
            devices.append({id, map.value(QLatin1String(Key::description)).toString()});
    }
    return devices;
}

} // namespace AudioChannel
