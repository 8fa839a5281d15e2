#pragma once

#include "platform/channels/channel_messenger.h"
#include "platform/channels/contracts/inter_window_channel.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// The one-way channel between the windows: the settings window tells the main
// window what it has already stored, and the main window catches up.
namespace InterWindowChannel {

// The process-wide messenger between windows, apart from the native host's.
ChannelMessenger &messenger();

// Settings-window side. A failure to deliver is logged and dropped: the change
// is stored, and the main window picks it up at its next reload.
QCoro::Task<> notifyHotkeyChanged(QString hotkey, ChannelMessenger &messenger);
QCoro::Task<> notifySettingsChanged(ChannelMessenger &messenger);

} // namespace InterWindowChannel

// Main-window side: answers the settings window's messages.
class InterWindowHandler {
public:
    // What the main window does for each message. A missing action is skipped.
    struct Actions {
        std::function<QCoro::Task<>(QString)> changeHotkey; // re-registers the global hotkey
        std::function<QCoro::Task<>(QString)> updateHotkey; // stores it in the settings state
        std::function<QCoro::Task<>()> reloadSettings;
        std::function<QCoro::Task<>()> reloadDictionary;
        // Loads and selects the model; none once it is in use, else why not.
        std::function<QCoro::Task<std::optional<QString>>(QString)> switchModel;
    };

    explicit InterWindowHandler(Actions actions);
    ~InterWindowHandler();

    void install(ChannelMessenger &messenger);

    QCoro::Task<QVariant> handle(MethodCall call);

private:
    Actions m_actions;
    ChannelMessenger *m_installedOn = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
