#pragma once

#include "platform/channels/contracts/main_window_channel.h"
#include "platform/channels/method_channel.h"

#include <QCoro/QCoroTask>

// Asks the host whether the main window is on screen, so that a dictation
// started there needs no floating indicator.
class MainWindowMacOS {
public:
    static constexpr auto channelName = MainWindowChannel::name;

    explicit MainWindowMacOS(ChannelMessenger &messenger);

    // Never fails: a host error, a missing handler or no value count as "not
    // visible" (the indicator is then shown, which is the safe side).
    QCoro::Task<bool> isVisibleToUser();

private:
    MethodChannel m_channel;
};
