#pragma once

#include "platform/channels/channel_messenger.h"
#include "platform/channels/method_channel.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// The application's side of the host's status-bar (tray) menu: keeps the
// menu's status, hotkey and model display current, and runs the callbacks
// for the commands the user picks there.
class MenuBarManagerMacOS {
public:
    static constexpr auto channelName = "com.quillet.macos/menu_bar";

    struct Callbacks {
        std::function<void()> onStartRecording;
        std::function<void()> onLiveRecording;
        std::function<void()> onStopRecording;
        std::function<void()> onOpenSettings;
        std::function<void()> onCheckForUpdates;
        std::function<void()> onOpenAbout;
        std::function<void()> onTranscribeFile;
        // Awaited before the host gets its answer.
        std::function<QCoro::Task<>()> onRequestQuit;
    };

    // Installs the handler for the host's menu commands at once.
    explicit MenuBarManagerMacOS(ChannelMessenger &messenger = ChannelMessenger::instance());
    ~MenuBarManagerMacOS();
    MenuBarManagerMacOS(const MenuBarManagerMacOS &) = delete;
    MenuBarManagerMacOS &operator=(const MenuBarManagerMacOS &) = delete;

    // Commands that arrive before this are ignored.
    void setCallbacks(Callbacks callbacks);

    // Failures are logged and swallowed: the menu is a convenience.
    QCoro::Task<> updateStatus(QString status);
    QCoro::Task<> updateHotkey(QString hotkey);
    QCoro::Task<> updateModelLoaded(bool loaded, std::optional<QString> modelName);
    QCoro::Task<> terminateNow();

private:
    QCoro::Task<QVariant> _handle(MethodCall call);
    QCoro::Task<> _send(QString method, QVariant arguments, QString success);

    MethodChannel m_channel;
    std::optional<Callbacks> m_callbacks;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
