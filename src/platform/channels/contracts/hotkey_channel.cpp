#include "hotkey_channel.h"

namespace HotkeyChannel {

QVariant PressedEvent::toVariant() const
{
    return QVariantMap{{QLatin1String(Key::type), QLatin1String(pressedType)},
                       {QLatin1String(Key::hotkey), hotkey}};
}

std::optional<PressedEvent> PressedEvent::fromEvent(const QVariant &event)
{
    if (event.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = event.toMap();
    if (map.value(QLatin1String(Key::type)).toString() != QLatin1String(pressedType))
        return std::nullopt;
    return PressedEvent{map.value(QLatin1String(Key::hotkey)).toString()};
}

} // namespace HotkeyChannel
