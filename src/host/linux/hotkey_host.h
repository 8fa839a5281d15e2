#pragma once

#include "host/linux/host_channel.h"
#include "host/linux/host_event_stream.h"
#include "host/linux/x11_hotkey_grabber.h"

#include <QObject>

// The host's side of the hotkey channel and its event channel (see
// HotkeyChannel) on X11; without an X11 session (e.g. Wayland) registering
// fails with "UNAVAILABLE".
class HotkeyHost : public HostChannel {
    Q_OBJECT

public:
    explicit HotkeyHost(QObject *parent = nullptr);
    ~HotkeyHost() override;

    // Drops every grab, e.g. before the application relaunches itself so
    // that the new process can take the hotkey.
    void releaseAll();

    X11HotkeyGrabber &grabber() { return *m_grabber; }

signals:
    // A registered hotkey went down, before the application hears of it.
    void pressed();

protected:
    QCoro::Task<QVariant> handleCall(MethodCall call) override;

private:
    QVariant _handle(const MethodCall &call);
    void _sendPress(const QString &hotkey);
    void _sendRelease(const QString &hotkey);

    X11HotkeyGrabber *m_grabber;
    HostEventStream *m_events;
};
