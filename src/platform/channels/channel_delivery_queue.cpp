#include "channel_delivery_queue.h"

std::shared_ptr<ChannelDeliveryQueue> ChannelDeliveryQueue::create(QObject *receiver)
{
    return std::shared_ptr<ChannelDeliveryQueue>(new ChannelDeliveryQueue(receiver));
}

bool ChannelDeliveryQueue::post(Delivery delivery)
{
    // The lock is held while posting so that close() cannot run, and the
    // receiver cannot be destroyed, in between.
    QMutexLocker lock(&m_mutex);
    if (!m_receiver)
        return false;
    m_pending.push_back(std::move(delivery));
    QMetaObject::invokeMethod(
        m_receiver, [queue = shared_from_this()] { queue->_deliverNext(); }, Qt::QueuedConnection);
    return true;
}

void ChannelDeliveryQueue::close()
{
    std::deque<Delivery> pending;
    {
        QMutexLocker lock(&m_mutex);
        m_receiver = nullptr;
        pending.swap(m_pending);
    }
    for (Delivery &delivery : pending)
        delivery(false);
}

void ChannelDeliveryQueue::_deliverNext()
{
    Delivery next;
    {
        QMutexLocker lock(&m_mutex);
        // Empty after close(), which has already answered every item.
        if (m_pending.empty())
            return;
        next = std::move(m_pending.front());
        m_pending.pop_front();
    }
    next(true);
}

bool ChannelDeliveryQueue::TurnAwaiter::await_suspend(std::coroutine_handle<> handle)
{
    // Once posted, the coroutine may be resumed (and finish) on the receiver's
    // thread before this returns, so nothing here touches the frame after it.
    const std::shared_ptr<ChannelDeliveryQueue> queue = m_queue;
    return queue->post([this, handle](bool delivered) {
        m_delivered = delivered;
        handle.resume();
    });
}
