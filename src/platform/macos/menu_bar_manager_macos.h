#pragma once

#include "core/window/menu_bar_manager.h"
#include "platform/channels/channel_messenger.h"
#include "platform/channels/contracts/menu_bar_channel.h"
#include "platform/channels/method_channel.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// MenuBarManager over the host's menu-bar channel (see MenuBarChannel):
// updates go to the host, menu commands come back as calls from the host.
class MenuBarManagerMacOS : public MenuBarManager {
public:
    static constexpr auto channelName = MenuBarChannel::name;

    // Installs the handler for the host's menu commands at once.
    explicit MenuBarManagerMacOS(ChannelMessenger &messenger);
    ~MenuBarManagerMacOS() override;
    MenuBarManagerMacOS(const MenuBarManagerMacOS &) = delete;
    MenuBarManagerMacOS &operator=(const MenuBarManagerMacOS &) = delete;

    void setCallbacks(Callbacks callbacks) override;

    QCoro::Task<> updateStatus(QString status) override;
    using MenuBarManager::updateHotkey;
    QCoro::Task<> updateHotkey(QString hotkey, std::optional<QString> problem) override;
    QCoro::Task<> updateModelLoaded(bool loaded, std::optional<QString> modelName) override;
    QCoro::Task<> terminateNow() override;
    QCoro::Task<bool> isTrayShown() override;

private:
    QCoro::Task<QVariant> _handle(MethodCall call);
    QCoro::Task<> _send(MenuBarChannel::Method method, QVariant arguments, QString success);

    MethodChannel m_channel;
    std::optional<Callbacks> m_callbacks;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
