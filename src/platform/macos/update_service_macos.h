#pragma once

#include "core/update/update_service.h"
#include "platform/channels/contracts/sparkle_channel.h"
#include "platform/channels/method_channel.h"

// The application's client of the host's update framework (see
// SparkleChannel). Host errors are logged and give false, none or
// "Unknown"; so does a channel nobody answers. Other failures reach the caller.
class UpdateServiceMacOS : public UpdateService {
public:
    static constexpr auto channelName = SparkleChannel::name;

    explicit UpdateServiceMacOS(ChannelMessenger &messenger);

    QCoro::Task<bool> checkForUpdates() override;
    QCoro::Task<bool> canCheckForUpdates() override;
    // A text that is not ISO-8601 is logged and gives none.
    QCoro::Task<std::optional<QDateTime>> getLastUpdateCheckDate() override;
    // A missing entry reads "Unknown".
    QCoro::Task<AppVersion> getAppVersion() override;

private:
    // The host's reply; none (logged with `what`) on a host error.
    QCoro::Task<std::optional<QVariant>> _ask(SparkleChannel::Method method, QString what);
    QCoro::Task<bool> _askBool(SparkleChannel::Method method, QString what);

    MethodChannel m_channel;
};
