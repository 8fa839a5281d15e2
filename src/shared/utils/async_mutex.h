#pragma once

#include <QCoro/QCoroTask>

#include <coroutine>
#include <deque>
#include <memory>

// A mutual-exclusion lock for asynchronous steps on one thread: waiters get
// the lock in the order they asked for it (first come, first served), and a
// waiter resumes on a later turn of the event loop, never inside the
// releasing step.
class AsyncMutex {
public:
    // Holds the lock until destroyed or released.
    class Guard {
    public:
        Guard() = default;
        explicit Guard(AsyncMutex *mutex)
            : m_mutex(mutex)
        {}
        Guard(Guard &&other) noexcept
            : m_mutex(std::exchange(other.m_mutex, nullptr))
        {}
        Guard &operator=(Guard &&other) noexcept
        {
            if (this != &other) {
                release();
                m_mutex = std::exchange(other.m_mutex, nullptr);
            }
            return *this;
        }
        ~Guard() { release(); }
        void release();

    private:
        AsyncMutex *m_mutex = nullptr;
    };

    AsyncMutex() = default;
    AsyncMutex(const AsyncMutex &) = delete;
    AsyncMutex &operator=(const AsyncMutex &) = delete;
    ~AsyncMutex();

    QCoro::Task<Guard> lock();
    bool isLocked() const { return m_state->locked; }
    int waiting() const { return static_cast<int>(m_state->waiters.size()); }

private:
    struct State {
        bool locked = false;
        bool alive = true;
        std::deque<std::coroutine_handle<>> waiters;
    };
    struct Waiter;

    void _unlock();

    // Shared with queued resumptions, which may outlive a destroyed mutex.
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
