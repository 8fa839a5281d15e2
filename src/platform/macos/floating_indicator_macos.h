#pragma once

#include "core/window/floating_indicator.h"
#include "platform/channels/method_channel.h"

#include <memory>

// FloatingIndicator over the host's "com.quillet.macos/floating_indicator"
// channel; clicks (and the Escape key) come from the event channel
// "com.quillet.macos/escape_key_events", subscribed to at construction.
class FloatingIndicatorMacOS : public FloatingIndicator {
    Q_OBJECT

public:
    static constexpr auto channelName = "com.quillet.macos/floating_indicator";
    static constexpr auto eventChannelName = "com.quillet.macos/escape_key_events";

    explicit FloatingIndicatorMacOS(ChannelMessenger &messenger, QObject *parent = nullptr);
    ~FloatingIndicatorMacOS() override;

    // Platform errors are logged and give false; other failures reach the caller.
    QCoro::Task<bool> showTopCenter() override;
    QCoro::Task<bool> hide() override;
    QCoro::Task<bool> setHotkey(QString hotkey) override;
    // A panel hidden meanwhile ("not visible") gives false without a log entry.
    QCoro::Task<bool> updateVolume(QList<double> levels) override;
    bool isVisible() const override { return m_visible; }
    void dispose() override;

private:
    void _onEvent(const QVariant &event);
    QCoro::Task<bool> _invoke(QString method, QVariant arguments, bool quietWhenNotVisible = false);

    MethodChannel m_channel;
    EventSubscription m_events;
    bool m_visible = false;
    bool m_disposed = false;
};
