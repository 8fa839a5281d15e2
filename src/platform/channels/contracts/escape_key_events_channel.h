/*
 * Names the two plain-text events of the floating indicator and their spellings on the wire.
 */
#pragma once

#include "platform/channels/contracts/channel_contract.h"

// "com.quillet.macos/escape_key_events": plain-text events about the
// floating indicator.
namespace EscapeKeyEventsChannel {

inline constexpr char name[] = "com.quillet.macos/escape_key_events";

// There is no channelOf here, so Event works with wireName and fromWire but not with methodOf or
// post.
enum class Event { panelClicked, escapePressed };
constexpr auto wireTable(Event)
{
    return std::to_array<ChannelContract::WireName<Event>>({
        {Event::panelClicked, "panel_clicked"},
        {Event::escapePressed, "escape_pressed"},
    });
}

} // namespace EscapeKeyEventsChannel
