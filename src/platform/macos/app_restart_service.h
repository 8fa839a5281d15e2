#pragma once

#include "core/window/app_restarter.h"
#include "platform/channels/contracts/text_output_channel.h"
#include "platform/channels/method_channel.h"

#include <QCoro/QCoroTask>

// Asks the host to relaunch the application ("restartApp" on the
// text-output channel).
class AppRestartService : public AppRestarter {
public:
    static constexpr auto channelName = TextOutputChannel::name;

    explicit AppRestartService(ChannelMessenger &messenger);
    virtual ~AppRestartService() = default;

    // True when the host accepted the relaunch; never fails.
    QCoro::Task<bool> restartApp() override;

private:
    MethodChannel m_channel;
};
