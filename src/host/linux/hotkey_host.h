#pragma once

#include "host/linux/global_shortcuts_portal.h"
#include "host/linux/host_channel.h"
#include "host/linux/host_event_stream.h"
#include "host/linux/x11_hotkey_grabber.h"

#include <QObject>

// The host's side of the hotkey channel and its event channel (see
// HotkeyChannel): key grabs on X11; in a Wayland session the GlobalShortcuts
// portal. Where neither exists, registering fails with "UNAVAILABLE" and a
// message that tells the user to bind `quillet toggle` in the desktop.
class HotkeyHost : public HostChannel {
    Q_OBJECT

public:
    explicit HotkeyHost(QObject *parent = nullptr);
    ~HotkeyHost() override;

    // Drops every grab, e.g. before the application relaunches itself so
    // that the new process can take the hotkey.
    void releaseAll();

    X11HotkeyGrabber &grabber() { return *m_grabber; }
    GlobalShortcutsPortal &portal() { return *m_portal; }

    // What the user is told where no application can have a global hotkey.
    static const QString bindToggleAdvice;

signals:
    // A registered hotkey went down, before the application hears of it.
    void pressed();

protected:
    QCoro::Task<QVariant> handleCall(MethodCall call) override;

private:
    QVariant _handle(const MethodCall &call);
    QCoro::Task<QVariant> _handleThroughPortal(MethodCall call);
    void _sendPress(const QString &hotkey);
    void _sendRelease(const QString &hotkey);

    X11HotkeyGrabber *m_grabber;
    GlobalShortcutsPortal *m_portal;
    HostEventStream *m_events;
};
