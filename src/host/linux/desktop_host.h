#pragma once

#include "host/linux/host_channel.h"
#include "host/linux/host_event_stream.h"

#include "platform/channels/contracts/desktop_channel.h"

#include <QObject>

#include <functional>

class DesktopColorScheme;

// The host's side of the desktop channel and its event channel (see
// DesktopChannel): global hotkeys and the simulated paste need X11 (and XTEST
// for the paste); the light or dark preference is the settings portal's.
// The portal is first read when the application asks or listens.
class DesktopHost : public HostChannel {
    Q_OBJECT

public:
    explicit DesktopHost(QObject *parent = nullptr);
    ~DesktopHost() override;

    DesktopColorScheme &colorScheme();

    // What the session offers; by default X11 and XTEST decide. LinuxHost
    // sets one that knows the Wayland methods too.
    void setSupport(std::function<DesktopChannel::Support()> support) { m_support = std::move(support); }
    // Tells the application what the session offers now.
    void sendSupport();

protected:
    QCoro::Task<QVariant> handleCall(MethodCall call) override;

private:
    QVariant _handle(const MethodCall &call);
    void _sendColorScheme();

    HostEventStream *m_events;
    DesktopColorScheme *m_colorScheme = nullptr;
    std::function<DesktopChannel::Support()> m_support;
};
