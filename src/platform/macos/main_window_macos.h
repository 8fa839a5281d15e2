#pragma once

#include "core/window/main_window_service.h"
#include "platform/channels/contracts/main_window_channel.h"
#include "platform/channels/method_channel.h"

#include <QCoro/QCoroTask>

// Asks the host whether the main window is on screen.
class MainWindowMacOS : public MainWindowService {
public:
    static constexpr auto channelName = MainWindowChannel::name;

    explicit MainWindowMacOS(ChannelMessenger &messenger);

    // A host error, a missing handler or no value count as "not visible".
    QCoro::Task<bool> isVisibleToUser() override;

private:
    MethodChannel m_channel;
};
