/*
 * Awaits a single-shot precise QTimer owned by the coroutine frame, which keeps it alive until the
 * timeout.
 */
#include "async_delay.h"

#include <QCoroTimer>
#include <QTimer>

#include <memory>

QCoro::Task<> delay(std::chrono::milliseconds duration)
{
    auto timer = std::make_unique<QTimer>();
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(true);
    timer->start(duration);
    co_await qCoro(timer.get()).waitForTimeout();
}
