#include "hotkey_host.h"

#include "x11_session.h"

#include "platform/channels/contracts/hotkey_channel.h"

using namespace HotkeyChannel;

HotkeyHost::HotkeyHost(QObject *parent)
    : HostChannel(HotkeyChannel::name, parent)
    , m_grabber(new X11HotkeyGrabber(this))
    , m_events(new HostEventStream(HotkeyChannel::eventsName, this))
{
    setEventStream(m_events);
    connect(m_grabber, &X11HotkeyGrabber::pressed, this, &HotkeyHost::_sendPress);
    connect(m_grabber, &X11HotkeyGrabber::released, this, &HotkeyHost::_sendRelease);
}

HotkeyHost::~HotkeyHost() = default;

void HotkeyHost::releaseAll()
{
    m_grabber->ungrabAll();
}

void HotkeyHost::_sendPress(const QString &hotkey)
{
    emit pressed();
    m_events->send(PressedEvent{hotkey}.toVariant());
}

void HotkeyHost::_sendRelease(const QString &hotkey)
{
    m_events->send(PressedEvent{hotkey, true}.toVariant());
}

QVariant HotkeyHost::_handle(const MethodCall &call)
{
    switch (ChannelContract::methodOf<Method>(call)) {
    case Method::registerHotkey: {
        const X11HotkeyGrabber::Result result = m_grabber->grab(HotkeyArgs::fromCall(call).text);
        switch (result.outcome) {
        case X11HotkeyGrabber::Outcome::grabbed:
            return true;
        case X11HotkeyGrabber::Outcome::invalidHotkey:
            throw PlatformException(ErrorCode::invalidHotkey, result.message);
        case X11HotkeyGrabber::Outcome::inUse:
            throw PlatformException(ErrorCode::hotkeyInUse, result.message);
        case X11HotkeyGrabber::Outcome::unavailable:
            X11Session::checkAndReport();
            throw PlatformException(ErrorCode::unavailable, result.message);
        }
        break;
    }
    case Method::unregisterHotkey:
        return m_grabber->ungrab(HotkeyArgs::fromCall(call).text);
    }
    throw MissingPluginException(call.method, channel());
}

QCoro::Task<QVariant> HotkeyHost::handleCall(MethodCall call)
{
    co_return _handle(call);
}
