/*
 * Encodes a hotkey press or release as a typed map; the type alone chooses the released flag.
 */
#include "hotkey_channel.h"

namespace HotkeyChannel {

QVariant PressedEvent::toVariant() const
{
    return QVariantMap{{QLatin1String(Key::type), QLatin1String(released ? releasedType : pressedType)},
                       {QLatin1String(Key::hotkey), hotkey}};
}

std::optional<PressedEvent> PressedEvent::fromEvent(const QVariant &event)
{
    if (event.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = event.toMap();
    const QString type = map.value(QLatin1String(Key::type)).toString();
    if (type != QLatin1String(pressedType) && type != QLatin1String(releasedType))
        return std::nullopt;
    // A missing hotkey reads as empty text instead of rejecting the event.
    return PressedEvent{map.value(QLatin1String(Key::hotkey)).toString(),
                        type == QLatin1String(releasedType)};
}

} // namespace HotkeyChannel
