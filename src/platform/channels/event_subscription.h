#pragma once

#include <memory>

class EventListener;

// The application's hold on an event channel. Move-only; destroying it or
// calling cancel() stops delivery and runs the host's onCancel once. Use it
// on the messenger's thread.
class EventSubscription {
public:
    EventSubscription() = default;
    ~EventSubscription();

    EventSubscription(EventSubscription &&other) noexcept;
    // Cancels the subscription held before.
    EventSubscription &operator=(EventSubscription &&other) noexcept;
    EventSubscription(const EventSubscription &) = delete;
    EventSubscription &operator=(const EventSubscription &) = delete;

    void cancel();
    // False after cancel(), after the host ended the stream, after the
    // context was destroyed, and when the channel had no stream handler.
    bool isActive() const;

private:
    friend class ChannelMessenger;
    explicit EventSubscription(std::shared_ptr<EventListener> listener);

    std::shared_ptr<EventListener> m_listener;
};
