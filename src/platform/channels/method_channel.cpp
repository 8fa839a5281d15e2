/*
 * Thin handles that keep a channel name and a messenger pointer and pass each call to the
 * messenger under that name. Only the messenger's address is stored, so the messenger must outlive
 * every channel made from it.
 */
#include "method_channel.h"

MethodChannel::MethodChannel(QString name, ChannelMessenger &messenger)
    : m_name(std::move(name))
    , m_messenger(&messenger)
{}

QCoro::Task<QVariant> MethodChannel::invokeMethod(const QString &method, const QVariant &arguments) const
{
    return m_messenger->invokeHostMethod(m_name, method, arguments);
}

void MethodChannel::setMethodCallHandler(MethodHandler handler) const
{
    m_messenger->setAppMethodHandler(m_name, std::move(handler));
}

EventChannel::EventChannel(QString name, ChannelMessenger &messenger)
    : m_name(std::move(name))
    , m_messenger(&messenger)
{}

EventSubscription EventChannel::receiveBroadcastStream(QObject *context,
                                                       std::function<void(const QVariant &)> onEvent,
                                                       std::function<void(const PlatformException &)> onError,
                                                       std::function<void()> onDone) const
{
    return m_messenger->listen(m_name, context, std::move(onEvent), std::move(onError), std::move(onDone));
}
