#pragma once

#include "core/window/inter_window_notifier.h"
#include "platform/channels/channel_messenger.h"

// InterWindowNotifier over the "quillet/hotkey" channel (InterWindowChannel).
class InterWindowNotifierMacOS : public InterWindowNotifier {
public:
    explicit InterWindowNotifierMacOS(ChannelMessenger &messenger);

    // The process-wide messenger between the windows, apart from the native
    // host's. Never destroyed: a window may still send late.
    static ChannelMessenger &messenger();

    QCoro::Task<bool> notifySettingsChanged(Change change) override;
    QCoro::Task<bool> notifyHotkeyChanged(QString hotkey) override;
    QCoro::Task<std::optional<QString>> switchModel(QString model) override;

    // "settings change", "model change", ...: the failure line's subject.
    static QString subject(Change change);

private:
    ChannelMessenger &m_messenger;
};
