#pragma once

#include "core/window/desktop_service.h"
#include "platform/channels/contracts/desktop_channel.h"
#include "platform/channels/method_channel.h"

#include <QCoro/QCoroTask>

// DesktopService over the host's desktop channel and its events (see
// DesktopChannel). Asks at construction, so that the answers are there
// before the first frame; a host error or no host keeps the defaults.
class DesktopServiceMacOS : public DesktopService {
    Q_OBJECT

public:
    static constexpr auto channelName = DesktopChannel::name;

    explicit DesktopServiceMacOS(ChannelMessenger &messenger, QObject *parent = nullptr);
    ~DesktopServiceMacOS() override;

    bool globalHotkeysAvailable() const override { return m_support.globalHotkeys; }
    bool automaticPasteAvailable() const override { return m_support.automaticPaste; }
    QString insertionMethod() const override { return m_support.insertion; }
    DesktopAppearance &appearance() override { return m_appearance; }

private:
    QCoro::Task<> _ask(DesktopChannel::Method method);
    void _take(DesktopChannel::Method method, const QVariant &reply);

    MethodChannel m_channel;
    EventSubscription m_events;
    DesktopChannel::Support m_support{true, true, {}};
    DesktopAppearance m_appearance;
};
