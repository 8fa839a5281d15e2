#pragma once

#include "platform/channels/contracts/channel_contract.h"

#include <QDateTime>

#include <optional>

// "com.quillet.macos/sparkle": the host's software-update framework and the
// application's version. No method takes an argument.
namespace SparkleChannel {

inline constexpr char name[] = "com.quillet.macos/sparkle";

enum class Method {
    checkForUpdates,        // bool: a check was started
    canCheckForUpdates,     // bool
    getLastUpdateCheckDate, // ISO-8601 text, or none
    getAppVersion,          // VersionReply, or none
};
constexpr const char *channelOf(Method)
{
    return name;
}
constexpr auto wireTable(Method)
{
    return std::to_array<ChannelContract::WireName<Method>>({
        {Method::checkForUpdates, "checkForUpdates"},
        {Method::canCheckForUpdates, "canCheckForUpdates"},
        {Method::getLastUpdateCheckDate, "getLastUpdateCheckDate"},
        {Method::getAppVersion, "getAppVersion"},
    });
}

namespace Key {
inline constexpr char version[] = "version";
inline constexpr char buildNumber[] = "buildNumber";
} // namespace Key

// The version map; either text may be left out.
struct VersionReply {
    std::optional<QString> version;
    std::optional<QString> buildNumber;

    QVariant toVariant() const;
    // None for no answer; a missing or non-text entry reads as none.
    static std::optional<VersionReply> fromReply(const QVariant &reply);
};

// The last-check date on the wire: ISO-8601 with milliseconds, UTC for a UTC time.
QString formatDate(const QDateTime &time);
// None for a text that is not an ISO-8601 date-time.
std::optional<QDateTime> parseDate(const QString &text);

} // namespace SparkleChannel
