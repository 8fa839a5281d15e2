#pragma once

#include "platform/channels/contracts/channel_contract.h"

// "quillet/hotkey": between the two windows of this process, on their own
// messenger. The settings window tells the main window what it has stored,
// and hands it a model to load; each method answers true, a switch the main
// window could not make fails with `switchRefused` and the reason.
namespace InterWindowChannel {

inline constexpr char name[] = "quillet/hotkey";

enum class Method {
    hotkeyChanged,   // the new hotkey as a plain text
    settingsChanged, // no argument
    switchModel,     // the id of a model fetched and verified by the settings window
};
// The error code of a refused switchModel; the message says why.
inline constexpr char switchRefused[] = "model_switch_refused";
constexpr const char *channelOf(Method)
{
    return name;
}
constexpr auto wireTable(Method)
{
    return std::to_array<ChannelContract::WireName<Method>>({
        {Method::hotkeyChanged, "hotkeyChanged"},
        {Method::settingsChanged, "settingsChanged"},
        {Method::switchModel, "switchModel"},
    });
}

} // namespace InterWindowChannel
