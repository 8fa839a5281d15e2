#pragma once

#include "platform/channels/contracts/text_output_channel.h"
#include "platform/channels/method_channel.h"

#include <QCoro/QCoroTask>

// Asks the host to relaunch the application (restartApp on the text-output
// channel).
class AppRestartService {
public:
    static constexpr auto channelName = TextOutputChannel::name;

    explicit AppRestartService(ChannelMessenger &messenger);
    virtual ~AppRestartService() = default;

    // True when the host accepted the relaunch; never fails.
    virtual QCoro::Task<bool> restartApp();

private:
    MethodChannel m_channel;
};
