#pragma once

#include "core/window/floating_indicator.h"
#include "platform/channels/contracts/escape_key_events_channel.h"
#include "platform/channels/contracts/floating_indicator_channel.h"
#include "platform/channels/method_channel.h"

#include <memory>

// FloatingIndicator over the host's floating-indicator channel (see
// FloatingIndicatorChannel); clicks (and the Escape key) come from the
// escape-key event channel, subscribed to at construction.
class FloatingIndicatorMacOS : public FloatingIndicator {
    Q_OBJECT

public:
    static constexpr auto channelName = FloatingIndicatorChannel::name;
    static constexpr auto eventChannelName = EscapeKeyEventsChannel::name;

    explicit FloatingIndicatorMacOS(ChannelMessenger &messenger, QObject *parent = nullptr);
    ~FloatingIndicatorMacOS() override;

    // Platform errors are logged and give false; other failures reach the caller.
    QCoro::Task<bool> showTopCenter() override;
    QCoro::Task<bool> hide() override;
    QCoro::Task<bool> setHotkey(QString hotkey) override;
    // A panel hidden meanwhile ("not visible") gives false without a log entry.
    QCoro::Task<bool> updateVolume(QList<double> levels) override;
    QCoro::Task<bool> showTranscribing() override;
    // The panel hides by itself afterwards: not visible from then on.
    QCoro::Task<bool> showMessage(QString message) override;
    bool isVisible() const override { return m_visible; }
    void dispose() override;

private:
    void _onEvent(const QVariant &event);
    QCoro::Task<bool> _invoke(FloatingIndicatorChannel::Method method, QVariant arguments,
                              bool quietWhenNotVisible = false);

    MethodChannel m_channel;
    EventSubscription m_events;
    bool m_visible = false;
    bool m_disposed = false;
};
