#pragma once

#include "core/window/app_restarter.h"
#include "platform/channels/method_channel.h"

#include <QCoro/QCoroTask>

// Asks the host to relaunch the application ("restartApp" on the
// text-output channel).
class AppRestartService : public AppRestarter {
public:
    static constexpr auto channelName = "com.quillet.macos/text_output";

    explicit AppRestartService(ChannelMessenger &messenger = ChannelMessenger::instance());
    virtual ~AppRestartService() = default;

    // True when the host accepted the relaunch; never fails.
    QCoro::Task<bool> restartApp() override;

private:
    MethodChannel m_channel;
};
