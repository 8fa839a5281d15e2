#pragma once

#include "platform/channels/contracts/channel_contract.h"

// "quillet/hotkey": between the two windows of this process, on their own
// messenger. The settings window tells the main window what it has stored;
// both methods answer true.
namespace InterWindowChannel {

inline constexpr char name[] = "quillet/hotkey";

enum class Method {
    hotkeyChanged,   // the new hotkey as a plain text
    settingsChanged, // no argument
};
constexpr const char *channelOf(Method)
{
    return name;
}
constexpr auto wireTable(Method)
{
    return std::to_array<ChannelContract::WireName<Method>>({
        {Method::hotkeyChanged, "hotkeyChanged"},
        {Method::settingsChanged, "settingsChanged"},
    });
}

} // namespace InterWindowChannel
