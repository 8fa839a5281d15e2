/*
 * Keeps the sink of the application's current subscription to one event channel. The messenger's
 * listen callback stores it, cancel clears it, and send() forwards only while it is active.
 */
#include "host_event_stream.h"

HostEventStream::HostEventStream(QString channelName, QObject *parent)
    : QObject(parent)
    , m_channel(std::move(channelName))
{}

HostEventStream::~HostEventStream()
{
    uninstall();
}

void HostEventStream::install(ChannelMessenger &messenger)
{
    uninstall();
    m_messenger = &messenger;
    StreamHandler handler;
    // Both callbacks check a guarded pointer, so a listen or cancel after destruction does
    // nothing.
    handler.onListen = [guard = QPointer<HostEventStream>(this)](EventSink sink) {
        if (!guard)
            return;
        guard->m_sink = std::move(sink);
        emit guard->listened();
    };
    handler.onCancel = [guard = QPointer<HostEventStream>(this)] {
        if (guard)
            guard->m_sink = EventSink();
    };
    messenger.setHostStreamHandler(m_channel, std::move(handler));
}

void HostEventStream::uninstall()
{
    if (m_messenger)
        m_messenger->setHostStreamHandler(m_channel, StreamHandler());
    m_messenger = nullptr;
    m_sink = EventSink();
}

void HostEventStream::end()
{
    // Resetting after ending turns isListened() false, so later sends are dropped.
    m_sink.endOfStream();
    m_sink = EventSink();
}

void HostEventStream::send(const QVariant &event) const
{
    if (m_sink.isActive())
        m_sink.success(event);
}
