/*
 * Turns each host call into a closure posted on the delivery queue. The queue later runs the
 * closure with a flag that says whether it may deliver. Each closure holds its own reference to
 * the listener, which makes the final check on the messenger's thread.
 */
#include "event_sink.h"

#include "channel_delivery_queue.h"
#include "channel_value.h"
#include "event_listener.h"

EventSink::EventSink(std::shared_ptr<ChannelDeliveryQueue> queue, std::shared_ptr<EventListener> listener)
    : m_queue(std::move(queue))
    , m_listener(std::move(listener))
{}

void EventSink::success(const QVariant &event) const
{
    // This early check only saves work; the listener checks again when the post runs, since the
    // application may cancel in between.
    if (!isActive())
        return;
    std::optional<QVariant> encoded = ChannelValue::encode(event);
    // A value ChannelValue cannot encode is reported through error() with its kind named, and the
    // stream stays open.
    if (!encoded) {
        error(QStringLiteral("invalid_event"),
              QStringLiteral("Event of kind %1 cannot be sent on channel %2")
                  .arg(ChannelValue::unsupportedKind(event), m_listener->channel()));
        return;
    }
    m_queue->post([listener = m_listener, value = std::move(*encoded)](bool delivered) {
        // When the queue is not delivering, the value is dropped.
        if (delivered)
            listener->deliverEvent(value);
    });
}

void EventSink::error(const QString &code, const QString &message, const QVariant &details) const
{
    if (!isActive())
        return;
    m_queue->post([listener = m_listener, code, message, details](bool delivered) {
        if (delivered)
            listener->deliverError(PlatformException(code, message, details));
    });
}

void EventSink::endOfStream() const
{
    if (!isActive())
        return;
    m_queue->post([listener = m_listener](bool delivered) {
        if (delivered)
            listener->deliverEnd();
    });
}

bool EventSink::isActive() const
{
    // A default-constructed sink has no listener, so it is never active.
    return m_listener && m_listener->isActive();
}
