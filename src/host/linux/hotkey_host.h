#pragma once

#include "host/linux/host_channel.h"
#include "host/linux/x11_hotkey_grabber.h"

#include "platform/channels/event_sink.h"

#include <QObject>
#include <QPointer>

#include <optional>

// The host's side of "com.quillet.macos/hotkey" ("registerHotkey",
// "unregisterHotkey") and of the event channel
// "com.quillet.macos/hotkey_events", which carries
// {"type": "hotkey_pressed", "hotkey": <text as registered>} per press.
//
// Failures are platform errors: "INVALID_HOTKEY" (a text the desktop has no
// key for), "HOTKEY_IN_USE" (another application holds the combination) and
// "UNAVAILABLE" (no X11 session, e.g. Wayland).
class HotkeyHost : public HostChannel {
    Q_OBJECT

public:
    static inline const QString channelName = QStringLiteral("com.quillet.macos/hotkey");
    static inline const QString eventChannelName = QStringLiteral("com.quillet.macos/hotkey_events");

    explicit HotkeyHost(QObject *parent = nullptr);
    ~HotkeyHost() override;

    // The method channel and the event channel together.
    void installAll(ChannelMessenger &messenger);
    void uninstallAll();

    // Drops every grab, e.g. before the application relaunches itself so
    // that the new process can take the hotkey.
    void releaseAll();

    X11HotkeyGrabber &grabber() { return *m_grabber; }

protected:
    QCoro::Task<QVariant> handleCall(MethodCall call) override;

private:
    QVariant _handle(const MethodCall &call);
    void _sendPress(const QString &hotkey);

    X11HotkeyGrabber *m_grabber;
    QPointer<ChannelMessenger> m_eventMessenger;
    std::optional<EventSink> m_sink;
};
