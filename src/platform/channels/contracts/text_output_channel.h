#pragma once

#include "platform/channels/contracts/channel_contract.h"

// "com.quillet.macos/text_output": the simulated paste, the clipboard and
// the relaunch of the application. Every method answers a bool.
namespace TextOutputChannel {

inline constexpr char name[] = "com.quillet.macos/text_output";

enum class Method {
    hasPermissions,  // whether the simulated paste is possible
    pasteText,       // TextArgs
    copyToClipboard, // TextArgs
    restartApp,
};
constexpr const char *channelOf(Method)
{
    return name;
}
constexpr auto wireTable(Method)
{
    return std::to_array<ChannelContract::WireName<Method>>({
        {Method::hasPermissions, "hasPermissions"},
        {Method::pasteText, "pasteText"},
        {Method::copyToClipboard, "copyToClipboard"},
        {Method::restartApp, "restartApp"},
    });
}

namespace Key {
inline constexpr char text[] = "text";
} // namespace Key

namespace ErrorCode {
inline constexpr char permissionDenied[] = "PERMISSION_DENIED"; // no simulated paste on this desktop
} // namespace ErrorCode

using TextArgs = ChannelContract::TextArgs<Key::text>;

} // namespace TextOutputChannel
