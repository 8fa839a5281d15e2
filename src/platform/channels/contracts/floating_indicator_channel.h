#pragma once

#include "platform/channels/contracts/channel_contract.h"

#include <QList>

// "com.quillet.macos/floating_indicator": the recording indicator at the top
// of the screen. Every method answers a bool. Clicks on it and the Escape key
// come back on the escape-key event channel.
namespace FloatingIndicatorChannel {

inline constexpr char name[] = "com.quillet.macos/floating_indicator";

enum class Method {
    showTopCenter,
    hide,
    setHotkey,    // SetHotkeyArgs
    updateVolume, // VolumeArgs; fails with notVisibleError() while hidden
    // The recording ended: the panel, when up, reads transcribing with the
    // time since this call, until hidden. Answers whether it is up.
    showTranscribing,
    showMessage, // MessageArgs; a short message, then the panel hides by itself
};
constexpr const char *channelOf(Method)
{
    return name;
}
constexpr auto wireTable(Method)
{
    return std::to_array<ChannelContract::WireName<Method>>({
        {Method::showTopCenter, "showTopCenter"},
        {Method::hide, "hide"},
        {Method::setHotkey, "setHotkey"},
        {Method::updateVolume, "updateVolume"},
        {Method::showTranscribing, "showTranscribing"},
        {Method::showMessage, "showMessage"},
    });
}

namespace Key {
inline constexpr char hotkey[] = "hotkey";
inline constexpr char levels[] = "levels";
inline constexpr char message[] = "message";
} // namespace Key

namespace ErrorCode {
inline constexpr char notVisible[] = "NOT_VISIBLE";
} // namespace ErrorCode

// Levels that arrive after the application hid the panel: expected, as
// levels may still be on their way.
PlatformException notVisibleError();
bool isNotVisible(const PlatformException &error);

using SetHotkeyArgs = ChannelContract::TextArgs<Key::hotkey>;
using MessageArgs = ChannelContract::TextArgs<Key::message>;

struct VolumeArgs {
    QList<double> levels;

    QVariant toVariant() const;
    // "bad_args" unless the argument is a map with a list of numbers "levels".
    static VolumeArgs fromCall(const MethodCall &call);
};

} // namespace FloatingIndicatorChannel
