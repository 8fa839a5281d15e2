#include "escape_key_events_host.h"

EscapeKeyEventsHost::EscapeKeyEventsHost(QObject *parent)
    : QObject(parent)
{}

EscapeKeyEventsHost::~EscapeKeyEventsHost()
{
    uninstall();
}

void EscapeKeyEventsHost::install(ChannelMessenger &messenger)
{
    uninstall();
    m_messenger = &messenger;
    StreamHandler handler;
    handler.onListen = [guard = QPointer<EscapeKeyEventsHost>(this)](EventSink sink) {
        if (guard)
            guard->m_sink = std::move(sink);
    };
    handler.onCancel = [guard = QPointer<EscapeKeyEventsHost>(this)] {
        if (guard)
            guard->m_sink = EventSink();
    };
    messenger.setHostStreamHandler(channelName, std::move(handler));
}

void EscapeKeyEventsHost::uninstall()
{
    if (m_messenger)
        m_messenger->setHostStreamHandler(channelName, StreamHandler());
    m_messenger = nullptr;
    m_sink = EventSink();
}

void EscapeKeyEventsHost::send(const QString &event)
{
    if (m_sink.isActive())
        m_sink.success(event);
}
