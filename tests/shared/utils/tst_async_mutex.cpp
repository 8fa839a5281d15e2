// The asynchronous lock: first come, first served; a waiter resumes on a
// later turn, never inside the step that released the lock.

#include "shared/utils/async_delay.h"
#include "shared/utils/async_mutex.h"
#include "support/await_task.h"

#include <QtTest>

class TestAsyncMutex : public QObject {
    Q_OBJECT

private slots:
    void waitersGetTheLockInArrivalOrder();
    void releaseDoesNotRunTheNextWaiterInline();
    void destroyedMutexResumesNobody();
};

void TestAsyncMutex::waitersGetTheLockInArrivalOrder()
{
    AsyncMutex mutex;
    QStringList order;
    auto holder = [&](QString name) -> QCoro::Task<> {
        AsyncMutex::Guard guard = co_await mutex.lock();
        order.append(name + QStringLiteral(" in"));
        co_await delay(std::chrono::milliseconds(name == QLatin1String("a") ? 30 : 1));
        order.append(name + QStringLiteral(" out"));
    };
    auto a = holder(QStringLiteral("a"));
    auto b = holder(QStringLiteral("b"));
    auto c = holder(QStringLiteral("c"));
    QCOMPARE(mutex.waiting(), 2);
    awaitTask(std::move(c));
    awaitTask(std::move(a));
    awaitTask(std::move(b));
    QCOMPARE(order, QStringList({"a in", "a out", "b in", "b out", "c in", "c out"}));
    QVERIFY(!mutex.isLocked());
}

void TestAsyncMutex::releaseDoesNotRunTheNextWaiterInline()
{
    AsyncMutex mutex;
    auto first = std::make_unique<AsyncMutex::Guard>(awaitTask(mutex.lock()));
    bool secondRan = false;
    auto waiting = [&]() -> QCoro::Task<> {
        AsyncMutex::Guard guard = co_await mutex.lock();
        secondRan = true;
    };
    auto second = waiting();
    first.reset();
    QVERIFY(!secondRan);       // not inside the release
    QVERIFY(mutex.isLocked()); // handed over, not free for a newcomer
    QTRY_VERIFY(secondRan);
    QTRY_VERIFY(!mutex.isLocked());
}

void TestAsyncMutex::destroyedMutexResumesNobody()
{
    bool resumed = false;
    auto waiting = [&](AsyncMutex &mutex) -> QCoro::Task<> {
        AsyncMutex::Guard guard = co_await mutex.lock();
        resumed = true;
        guard.release(); // the mutex may already be gone
    };
    QCoro::Task<> orphan;
    {
        auto mutex = std::make_unique<AsyncMutex>();
        AsyncMutex::Guard held = awaitTask(mutex->lock());
        orphan = waiting(*mutex);
        held.release(); // hands over on a later turn...
        mutex.reset();  // ...to a mutex that is gone by then
    }
    QTest::qWait(20);
    QVERIFY(!resumed);
}

QTEST_GUILESS_MAIN(TestAsyncMutex)
#include "tst_async_mutex.moc"
