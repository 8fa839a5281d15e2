#include "async_mutex.h"

#include <QTimer>

// Holds a plain pointer: g++ 12 may destroy a temporary in a co_await
// expression twice, which must not release anything.
struct AsyncMutex::Waiter {
    State *state;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
    void await_resume() const noexcept {}
};

AsyncMutex::~AsyncMutex()
{
    // Waiters left behind never get the lock; their frames belong to their
    // tasks, which are destroyed by their owners.
    m_state->alive = false;
    m_state->waiters.clear();
}

QCoro::Task<AsyncMutex::Guard> AsyncMutex::lock()
{
    if (!m_state->locked) {
        m_state->locked = true;
        co_return Guard(this);
    }
    // The lock is handed over on release: it stays taken meanwhile.
    co_await Waiter{m_state.get()};
    co_return Guard(this);
}

void AsyncMutex::_unlock()
{
    if (m_state->waiters.empty()) {
        m_state->locked = false;
        return;
    }
    const std::coroutine_handle<> next = m_state->waiters.front();
    m_state->waiters.pop_front();
    QTimer::singleShot(0, [state = m_state, next] {
        if (state->alive)
            next.resume();
    });
}

void AsyncMutex::Guard::release()
{
    if (m_mutex)
        std::exchange(m_mutex, nullptr)->_unlock();
}
