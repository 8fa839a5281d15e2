#pragma once

#include "platform/channels/contracts/channel_contract.h"

// "com.quillet.macos/main_window": whether the main window is on screen for
// the user (a bool).
namespace MainWindowChannel {

inline constexpr char name[] = "com.quillet.macos/main_window";

enum class Method { isVisibleToUser };
constexpr const char *channelOf(Method)
{
    return name;
}
constexpr auto wireTable(Method)
{
    return std::to_array<ChannelContract::WireName<Method>>({
        {Method::isVisibleToUser, "isVisibleToUser"},
    });
}

} // namespace MainWindowChannel
