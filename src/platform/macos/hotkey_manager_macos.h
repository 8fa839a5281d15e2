/*
 * Declares the macOS hotkey manager, which holds one registered key with its press callback, plus
 * a release callback that is set apart from any registration. The event subscription is made
 * lazily by the first registerHotkey, and isListening reports whether it is active.
 */
#pragma once

#include "core/hotkey/hotkey_manager.h"
#include "platform/channels/contracts/hotkey_channel.h"
#include "platform/channels/method_channel.h"

#include <QObject>

#include <memory>

// HotkeyManager over the host's hotkey channel and its press events (see
// HotkeyChannel).
class HotkeyManagerMacOS
    : public QObject
    , public HotkeyManager {
    Q_OBJECT

public:
    static constexpr auto channelName = HotkeyChannel::name;
    static constexpr auto eventChannelName = HotkeyChannel::eventsName;

    explicit HotkeyManagerMacOS(ChannelMessenger &messenger, QObject *parent = nullptr);
    ~HotkeyManagerMacOS() override;

    QCoro::Task<bool> registerHotkey(QString hotkey, PressCallback onPressed) override;
    QCoro::Task<bool> unregisterHotkey(QString hotkey) override;
    QCoro::Task<> unregisterAll() override;
    QCoro::Task<> dispose() override;
    std::optional<QString> registeredHotkey() const override { return m_hotkey; }
    void setReleaseCallback(ReleaseCallback onReleased) override { m_onReleased = std::move(onReleased); }

    bool isListening() const { return m_listening; }

    // The first rule of the hotkey grammar the text breaks, or none.
    static std::optional<QString> validateFormat(const QString &hotkey);

private:
    void _startListening();
    void _onEvent(const QVariant &event);
    QCoro::Task<bool> _register(QString hotkey, PressCallback onPressed);

    MethodChannel m_channel;
    EventChannel m_events;
    // Text of the key the host last confirmed; empty when no key is held.
    std::optional<QString> m_hotkey;
    PressCallback m_onPressed;
    // Set only through setReleaseCallback; neither unregistering nor dispose clears it.
    ReleaseCallback m_onReleased;
    EventSubscription m_subscription;
    bool m_listening = false;
};
