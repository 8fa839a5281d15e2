/*
 * Owns the application's reference to a listener and stops it, telling the host, when the
 * subscription is cancelled, assigned over or destroyed.
 */
#include "event_subscription.h"

#include "event_listener.h"

EventSubscription::EventSubscription(std::shared_ptr<EventListener> listener)
    : m_listener(std::move(listener))
{}

EventSubscription::~EventSubscription()
{
    cancel();
}

EventSubscription::EventSubscription(EventSubscription &&other) noexcept
    : m_listener(std::move(other.m_listener))
{}

EventSubscription &EventSubscription::operator=(EventSubscription &&other) noexcept
{
    if (this != &other) {
        cancel();
        m_listener = std::move(other.m_listener);
    }
    return *this;
}

void EventSubscription::cancel()
{
    if (m_listener)
        m_listener->stop(true);
}

bool EventSubscription::isActive() const
{
    return m_listener && m_listener->isActive();
}
