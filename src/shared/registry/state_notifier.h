#pragma once

#include <functional>
#include <map>
#include <utility>

template <typename Notifier>
class NotifierProvider;

// Non-template part of a state holder: whether the registry still holds it.
class StateNotifierBase {
public:
    virtual ~StateNotifierBase() = default;

    // False once the registry has torn this holder down (rebuilt or destroyed):
    // asynchronous steps check it after every wait and stop.
    bool mounted() const { return m_mounted; }

    // Releases what the holder itself owns. Run by the registry at teardown. It
    // must not dispose services it obtained from the registry: those belong to
    // their own entries and outlive this holder.
    virtual void dispose() {}

private:
    template <typename>
    friend class NotifierProvider;
    void _unmount() { m_mounted = false; }

    bool m_mounted = true;
};

// A state holder: publishes immutable state records; nobody else changes them.
template <typename State>
class StateNotifier : public StateNotifierBase {
public:
    using Listener = std::function<void(const State &)>;

    explicit StateNotifier(State initial)
        : m_state(std::move(initial))
    {}

    const State &state() const { return m_state; }

    int addListener(Listener listener)
    {
        const int id = ++m_lastListenerId;
        m_listeners.emplace(id, std::move(listener));
        return id;
    }
    void removeListener(int id) { m_listeners.erase(id); }

protected:
    // Publishes a new state. Ignored once unmounted: a holder that has been
    // replaced publishes nothing.
    void setState(State next)
    {
        if (!mounted())
            return;
        const bool notify = updateShouldNotify(m_state, next);
        m_state = std::move(next);
        if (!notify)
            return;
        const auto listeners = m_listeners; // a listener may unsubscribe
        for (const auto &[id, listener] : listeners)
            listener(m_state);
    }

    // Every published state notifies by default; holders that compare by value
    // override this.
    virtual bool updateShouldNotify(const State & /*previous*/, const State & /*next*/) { return true; }

private:
    State m_state;
    std::map<int, Listener> m_listeners;
    int m_lastListenerId = 0;
};
