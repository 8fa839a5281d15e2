#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class ChannelDeliveryQueue;
class EventListener;

// The host's end of one subscription: a copyable handle usable from any
// thread. Values arrive at the application on the messenger's thread in the
// order they were sent; once the application has cancelled (or the messenger
// is gone) they are dropped, so a host may keep sending without checking.
class EventSink {
public:
    EventSink() = default;

    // A value of a kind channels cannot carry reaches the application as an
    // error with the code "invalid_event" instead.
    void success(const QVariant &event) const;
    void error(const QString &code, const QString &message, const QVariant &details = {}) const;
    // Nothing is delivered after this.
    void endOfStream() const;

    // False once the application has stopped listening; a hint for hosts
    // that want to stop producing early.
    bool isActive() const;

private:
    friend class ChannelMessenger;
    EventSink(std::shared_ptr<ChannelDeliveryQueue> queue, std::shared_ptr<EventListener> listener);

    std::shared_ptr<ChannelDeliveryQueue> m_queue;
    std::shared_ptr<EventListener> m_listener;
};

// What a host registers for an event channel: onListen receives the sink of
// a new subscription; onCancel runs when the application stops listening.
// Both run on the messenger's thread.
struct StreamHandler {
    std::function<void(EventSink)> onListen;
    std::function<void()> onCancel;
};
