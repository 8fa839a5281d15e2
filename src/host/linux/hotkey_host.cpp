/*
 * Answers the hotkey channel with one of two backends. On X11 an X11HotkeyGrabber answers at once;
 * in a Wayland session without X11 the GlobalShortcuts portal answers after the desktop replies.
 * Presses from either backend, and releases from the grabber only, go out on the hotkey event
 * stream, which HostChannel ends and removes together with the channel.
 */
#include "hotkey_host.h"

#include "x11_session.h"

#include "shared/utils/app_logger.h"

#include "platform/channels/contracts/hotkey_channel.h"

using namespace HotkeyChannel;

HotkeyHost::HotkeyHost(QObject *parent)
    : HostChannel(HotkeyChannel::name, parent)
    , m_grabber(new X11HotkeyGrabber(this))
    , m_portal(new GlobalShortcutsPortal(this))
    , m_events(new HostEventStream(HotkeyChannel::eventsName, this))
{
    // Handing the stream to the base class makes it install and uninstall together with the method
    // handler.
    setEventStream(m_events);
    connect(m_grabber, &X11HotkeyGrabber::pressed, this, &HotkeyHost::_sendPress);
    connect(m_portal, &GlobalShortcutsPortal::pressed, this, &HotkeyHost::_sendPress);
    connect(m_grabber, &X11HotkeyGrabber::released, this, &HotkeyHost::_sendRelease);
}

const QString HotkeyHost::bindToggleAdvice = QStringLiteral(
    "this desktop gives applications no global shortcut; bind the command \"quillet toggle\" to a "
    "key in the desktop's keyboard shortcut settings");

HotkeyHost::~HotkeyHost() = default;

void HotkeyHost::releaseAll()
{
    m_grabber->ungrabAll();
    m_portal->release();
}

QCoro::Task<QVariant> HotkeyHost::_handleThroughPortal(MethodCall call)
{
    const QString hotkey = HotkeyArgs::fromCall(call).text;
    // Unregistering succeeds only when the portal holds exactly this hotkey; otherwise the &&
    // chain skips release() and answers false.
    if (ChannelContract::methodOf<Method>(call) == Method::unregisterHotkey)
        co_return m_portal->isBound() && m_portal->boundHotkey() == hotkey && m_portal->release();
    QCoro::Task<GlobalShortcutsPortal::Result> binding = m_portal->bind(hotkey);
    const GlobalShortcutsPortal::Result result = co_await binding;
    if (result.bound)
        co_return true;
    AppLogger::warning(
        QStringLiteral("GlobalShortcuts portal: %1 not bound: %2").arg(hotkey, result.problem));
    // Failure always throws unavailable. When the portal is missing only the advice is given;
    // otherwise the portal's reason comes first, e.g. "the desktop refused the shortcut; or this
    // desktop gives…".
    throw PlatformException(ErrorCode::unavailable,
                            result.missing ? bindToggleAdvice
                                           : result.problem + QStringLiteral("; or ") + bindToggleAdvice);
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
        // Not reached for the four outcomes listed; any other outcome falls through to the
        // missing-handler exception.
        break;
    }
    case Method::unregisterHotkey:
        return m_grabber->ungrab(HotkeyArgs::fromCall(call).text);
    }
    throw MissingPluginException(call.method, channel());
}

QCoro::Task<QVariant> HotkeyHost::handleCall(MethodCall call)
{
    // X11 grabs where there is X11; in a Wayland session the portal, which answers later.
    if (!X11Session::isAvailable() && X11Session::isWaylandPlatform()) {
        QCoro::Task<QVariant> handling = _handleThroughPortal(call);
        co_return co_await handling;
    }
    co_return _handle(call);
}
