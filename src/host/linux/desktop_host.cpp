/*
 * Answers the desktop channel's two queries and pushes support and color-scheme updates on its
 * event stream. The color-scheme object, and with it the portal read, comes into being only when a
 * query, a listener or colorScheme first needs it.
 */
#include "desktop_host.h"

#include "desktop_color_scheme.h"
#include "x11_paster.h"
#include "x11_session.h"

#include "platform/channels/contracts/desktop_channel.h"

using namespace DesktopChannel;

DesktopHost::DesktopHost(QObject *parent)
    : HostChannel(DesktopChannel::name, parent)
    , m_events(new HostEventStream(DesktopChannel::eventsName, this))
{
    setEventStream(m_events);
    // A listener subscribing creates the color-scheme object, so the portal is read and watched
    // from then on and its changes reach the stream.
    connect(m_events, &HostEventStream::listened, this, [this] { colorScheme(); });
}

DesktopHost::~DesktopHost() = default;

void DesktopHost::sendSupport()
{
    // Without a support function set, X11 and XTEST availability decide, with the last member left
    // empty.
    const Support support =
        m_support ? m_support() : Support{X11Session::isAvailable(), X11Paster::isAvailable(), {}};
    m_events->send(support.toChangeEvent());
}

DesktopColorScheme &DesktopHost::colorScheme()
{
    // Created once and parented to this host; later calls return the same object, whose changed
    // signal stays wired to the event stream.
    if (!m_colorScheme) {
        m_colorScheme = new DesktopColorScheme(this);
        connect(m_colorScheme, &DesktopColorScheme::changed, this, &DesktopHost::_sendColorScheme);
    }
    return *m_colorScheme;
}

void DesktopHost::_sendColorScheme()
{
    m_events->send(ColorScheme{colorScheme().prefersDark()}.toChangeEvent());
}

QVariant DesktopHost::_handle(const MethodCall &call)
{
    switch (ChannelContract::methodOf<Method>(call)) {
    case Method::getDesktopSupport:
        return (m_support ? m_support() : Support{X11Session::isAvailable(), X11Paster::isAvailable(), {}})
            .toVariant();
    case Method::getColorScheme:
        return ColorScheme{colorScheme().prefersDark()}.toVariant();
    }
    // Reached only when the method matches no case of the switch.
    throw MissingPluginException(call.method, channel());
}

QCoro::Task<QVariant> DesktopHost::handleCall(MethodCall call)
{
    // The answer is computed synchronously; the coroutine only wraps it for the channel.
    co_return _handle(call);
}
