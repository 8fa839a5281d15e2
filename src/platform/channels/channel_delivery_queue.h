#pragma once

#include <QMutex>
#include <QObject>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>

// Carries work from any thread to the thread of a receiver object, strictly
// in the order it was handed in: one posted event per item, each taking the
// oldest item, so host calls and events keep the host's order even when they
// come from several threads. Shared with event sinks, which may outlive the
// messenger: once closed, new work is refused and pending work is told so.
class ChannelDeliveryQueue : public std::enable_shared_from_this<ChannelDeliveryQueue> {
public:
    // Runs on the receiver's thread: `delivered` is true in the item's turn,
    // false when the queue closed before its turn came.
    using Delivery = std::function<void(bool delivered)>;

    static std::shared_ptr<ChannelDeliveryQueue> create(QObject *receiver);

    // Any thread. False (and nothing is run) when the queue is closed.
    bool post(Delivery delivery);

    // The receiver's thread, before the receiver goes away: refuses new work
    // and runs everything pending with `delivered` false.
    void close();

    // `co_await queue->turn()` suspends until the coroutine's turn comes on
    // the receiver's thread; gives false when the queue closed first.
    class TurnAwaiter {
    public:
        explicit TurnAwaiter(std::shared_ptr<ChannelDeliveryQueue> queue)
            : m_queue(std::move(queue))
        {}
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> handle);
        bool await_resume() const noexcept { return m_delivered; }

    private:
        std::shared_ptr<ChannelDeliveryQueue> m_queue;
        bool m_delivered = false;
    };
    TurnAwaiter turn() { return TurnAwaiter(shared_from_this()); }

private:
    explicit ChannelDeliveryQueue(QObject *receiver)
        : m_receiver(receiver)
    {}
    void _deliverNext();

    QMutex m_mutex;
    QObject *m_receiver;
    std::deque<Delivery> m_pending;
};
