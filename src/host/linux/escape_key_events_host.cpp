/*
 * Wraps one HostEventStream named after the escape-key channel: install and uninstall pass
 * straight through, and send() forwards each event as its contract wire name.
 */
#include "escape_key_events_host.h"

EscapeKeyEventsHost::EscapeKeyEventsHost(QObject *parent)
    : QObject(parent)
    , m_stream(EscapeKeyEventsChannel::name)
{}

EscapeKeyEventsHost::~EscapeKeyEventsHost() = default;

void EscapeKeyEventsHost::install(ChannelMessenger &messenger)
{
    m_stream.install(messenger);
}

void EscapeKeyEventsHost::uninstall()
{
    m_stream.uninstall();
}

void EscapeKeyEventsHost::send(EscapeKeyEventsChannel::Event event)
{
    m_stream.send(ChannelContract::wireName(event));
}
