/*
 * Registers a handler for the channel's method calls on one messenger at a time. The attached
 * event stream is installed with it, and ended and removed with it.
 */
#include "host_channel.h"

HostChannel::HostChannel(QString channelName, QObject *parent)
    : QObject(parent)
    , m_channel(std::move(channelName))
{}

HostChannel::~HostChannel()
{
    uninstall();
}

void HostChannel::install(ChannelMessenger &messenger)
{
    uninstall();
    m_messenger = &messenger;
    // The handler keeps only a guarded pointer and a copy of the channel name, so a call arriving
    // after destruction throws the no-handler exception instead of using the object.
    messenger.setHostMethodHandler(m_channel,
                                   [guard = QPointer<HostChannel>(this),
                                    channel = m_channel](const MethodCall &call) -> QCoro::Task<QVariant> {
                                       if (!guard)
                                           throw MissingPluginException(call.method, channel);
                                       QCoro::Task<QVariant> answering = guard->handleCall(call);
                                       co_return co_await answering;
                                   });
    if (m_events)
        m_events->install(messenger);
}

void HostChannel::uninstall()
{
    if (m_messenger)
        m_messenger->setHostMethodHandler(m_channel, nullptr);
    m_messenger = nullptr;
    if (m_events) {
        m_events->end();
        m_events->uninstall();
    }
}
