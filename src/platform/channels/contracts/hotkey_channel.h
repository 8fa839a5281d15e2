#pragma once

#include "platform/channels/contracts/channel_contract.h"

// "com.quillet.macos/hotkey": the desktop-wide hotkey. Both methods take
// {"hotkey": <text>} and answer whether the host did it. Each press arrives
// on the event channel as {"type": "hotkey_pressed", "hotkey": <text as
// registered>}, and the key going up after it as {"type": "hotkey_released",
// ...} where the host can tell.
namespace HotkeyChannel {

inline constexpr char name[] = "com.quillet.macos/hotkey";
inline constexpr char eventsName[] = "com.quillet.macos/hotkey_events";

enum class Method { registerHotkey, unregisterHotkey };
constexpr const char *channelOf(Method)
{
    return name;
}
constexpr auto wireTable(Method)
{
    return std::to_array<ChannelContract::WireName<Method>>({
        {Method::registerHotkey, "registerHotkey"},
        {Method::unregisterHotkey, "unregisterHotkey"},
    });
}

namespace Key {
inline constexpr char hotkey[] = "hotkey";
inline constexpr char type[] = "type";
} // namespace Key

inline constexpr char pressedType[] = "hotkey_pressed";
inline constexpr char releasedType[] = "hotkey_released";

namespace ErrorCode {
inline constexpr char invalidHotkey[] = "INVALID_HOTKEY"; // the desktop has no key for the text
inline constexpr char hotkeyInUse[] = "HOTKEY_IN_USE";    // another application holds it
inline constexpr char unavailable[] = "UNAVAILABLE";      // no session that allows global hotkeys
} // namespace ErrorCode

using HotkeyArgs = ChannelContract::TextArgs<Key::hotkey>;

// A press, or with `released` the key going up again.
struct PressedEvent {
    QString hotkey;
    bool released = false;

    QVariant toVariant() const;
    // None for anything but a press or a release.
    static std::optional<PressedEvent> fromEvent(const QVariant &event);
};

} // namespace HotkeyChannel
