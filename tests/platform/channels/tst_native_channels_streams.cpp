// Deliveries from host threads, and the event streams from the host: order,
// thread, errors, the end of a stream and every way a subscription stops.

#include "tst_native_channels.h"

#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QThread>

#include <atomic>
#include <memory>

using namespace std::chrono_literals;

// Three ways for a worker thread to send: all posted calls, all invoked calls whose task is
// discarded, or posted calls alternating with stream events.
void TestNativeChannels::hostCallsFromAnotherThreadArriveInOrderOnTheUiThread_data()
{
    QTest::addColumn<QString>("mode");

    QTest::newRow("posted calls") << QStringLiteral("post");
    QTest::newRow("invoked calls, task dropped") << QStringLiteral("invoke");
    QTest::newRow("calls interleaved with events") << QStringLiteral("mixed");
}

void TestNativeChannels::hostCallsFromAnotherThreadArriveInOrderOnTheUiThread()
{
    QFETCH(QString, mode);
    // 200 indices, each of which must be recorded on the UI thread and in the order they were
    // sent.
    constexpr int count = 200;

    ChannelMessenger messenger;
    QList<Received> received;
    QThread *uiThread = QThread::currentThread();
    // The record is made before the handler suspends for 1 ms, so the list shows the order in
    // which handlers started, even while earlier handlers are still suspended.
    messenger.setAppMethodHandler(testChannel, [&](const MethodCall &call) -> QCoro::Task<QVariant> {
        received.append(
            {QThread::currentThread(), call.arguments.toMap().value(QStringLiteral("index")).toInt()});
        // Suspending must not let a later call overtake this one's record.
        co_await QCoro::sleepFor(1ms);
        co_return {};
    });
    EventSink sink;
    messenger.setHostStreamHandler(testChannel, StreamHandler{[&](EventSink s) { sink = s; }, {}});
    // Events go into the same list as calls, so "mixed" checks that calls and events keep one
    // shared order.
    EventSubscription subscription = messenger.listen(testChannel, this, [&](const QVariant &event) {
        received.append({QThread::currentThread(), event.toMap().value(QStringLiteral("index")).toInt()});
    });

    std::unique_ptr<QThread> worker(QThread::create([&] {
        for (int i = 0; i < count; ++i) {
            const QVariantMap arguments{{QStringLiteral("index"), i}};
            // In "mixed" mode odd indices are posted as calls and even ones are sent as events.
            // For example, i = 3 is posted and i = 4 goes through sink.success. In "invoke" mode
            // the returned task is dropped right away.
            if (mode == QLatin1String("post") || (mode == QLatin1String("mixed") && i % 2 == 1))
                messenger.postAppMethod(testChannel, QStringLiteral("frame"), arguments);
            else if (mode == QLatin1String("invoke"))
                messenger.invokeAppMethod(testChannel, QStringLiteral("frame"), arguments);
            else
                sink.success(arguments);
        }
    }));
    worker->start();
    // The worker has finished sending before the wait begins, and deliveries then get up to 5 s to
    // arrive.
    QVERIFY(worker->wait(5000));
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), count, 5000);

    for (int i = 0; i < count; ++i) {
        QCOMPARE(received.at(i).thread, uiThread);
        QCOMPARE(received.at(i).index, i);
    }
}

void TestNativeChannels::listeningWithoutStreamHandlerReportsNoHandler()
{
    ChannelMessenger messenger;
    // A method handler alone does not serve listen, so the subscription must fail with no_handler.
    messenger.setHostMethodHandler(testChannel, echo()); // a method handler is not a stream
    QList<PlatformException> errors;
    int events = 0;

    EventSubscription subscription = messenger.listen(
        testChannel, this, [&](const QVariant &) { ++events; },
        [&](const PlatformException &error) { errors.append(error); });
    QVERIFY(errors.isEmpty()); // reported later, not inside listen()
    QVERIFY(!subscription.isActive());

    // The error arrives later through the event loop, names the channel in its message, and no
    // event is ever delivered.
    QTRY_COMPARE(errors.size(), 1);
    QCOMPARE(errors.first().code(), QStringLiteral("no_handler"));
    QVERIFY(errors.first().message().contains(testChannel));
    QCOMPARE(events, 0);
}

void TestNativeChannels::streamFromAnotherThreadArrivesInOrderAndEnds()
{
    // The worker sends 500 events, ends the stream, and then sends one more value that must be
    // dropped.
    constexpr int count = 500;
    ChannelMessenger messenger;
    EventSink sink;
    int cancels = 0;
    messenger.setHostStreamHandler(testChannel,
                                   StreamHandler{[&](EventSink s) { sink = s; }, [&] { ++cancels; }});

    QList<Received> events;
    QList<int> doneAfter;
    EventSubscription subscription = messenger.listen(
        testChannel, this,
        [&](const QVariant &event) {
            events.append({QThread::currentThread(), event.toInt()});
        },
        {}, [&] { doneAfter.append(events.size()); });

    std::unique_ptr<QThread> worker(QThread::create([&] {
        for (int i = 0; i < count; ++i)
            sink.success(i);
        sink.endOfStream();
        sink.success(count); // after the end: dropped
    }));
    worker->start();
    QVERIFY(worker->wait(5000));
    QTRY_COMPARE_WITH_TIMEOUT(doneAfter.size(), 1, 5000);
    // Gives a stray value sent after endOfStream time to show up, which would make events.size()
    // exceed 500.
    QTest::qWait(20);

    QCOMPARE(doneAfter, QList<int>{count});
    QCOMPARE(events.size(), count);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(events.at(i).thread, QThread::currentThread());
        QCOMPARE(events.at(i).index, i);
    }
    QVERIFY(!subscription.isActive());
    subscription.cancel();
    // A stream the host has already ended does not invoke the host's cancel callback when cancel
    // is called afterwards.
    QCOMPARE(cancels, 0); // the host ended it; nothing to cancel
}

void TestNativeChannels::streamErrorsReachOnError()
{
    ChannelMessenger messenger;
    EventSink sink;
    messenger.setHostStreamHandler(testChannel, StreamHandler{[&](EventSink s) { sink = s; }, {}});
    QStringList seen;
    EventSubscription subscription = messenger.listen(
        testChannel, this,
        [&](const QVariant &event) { seen << QStringLiteral("event ") + event.toString(); },
        [&](const PlatformException &error) { seen << error.toString(); });

    sink.success(QStringLiteral("a"));
    sink.error(QStringLiteral("DEVICE_NOT_AVAILABLE"), QStringLiteral("No microphone"));
    // A QDateTime is refused as an event value and is reported to onError as invalid_event
    // instead.
    sink.success(QDateTime::currentDateTime());
    sink.success(QStringLiteral("b"));

    // toString renders an error as "PlatformException(code, message)", and a later event still
    // arrives because errors do not end the stream.
    QTRY_COMPARE(seen.size(), 4);
    QCOMPARE(seen.at(0), QStringLiteral("event a"));
    QCOMPARE(seen.at(1), QStringLiteral("PlatformException(DEVICE_NOT_AVAILABLE, No microphone)"));
    QVERIFY2(seen.at(2).startsWith(QStringLiteral("PlatformException(invalid_event, ")),
             qPrintable(seen.at(2)));
    QCOMPARE(seen.at(3), QStringLiteral("event b")); // errors do not end the stream
    QVERIFY(subscription.isActive());
}

// Five ways to end a subscription; each one must cancel the host exactly once and drop anything
// still queued.
void TestNativeChannels::stoppingASubscription_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("cancel") << QStringLiteral("cancel");
    QTest::newRow("handle destroyed") << QStringLiteral("destroy");
    QTest::newRow("handle replaced") << QStringLiteral("assign");
    QTest::newRow("context destroyed") << QStringLiteral("context");
    QTest::newRow("listening again") << QStringLiteral("relisten");
}

void TestNativeChannels::stoppingASubscription()
{
    QFETCH(QString, how);

    ChannelMessenger messenger;
    QList<EventSink> sinks;
    int cancels = 0;
    messenger.setHostStreamHandler(testChannel,
                                   StreamHandler{[&](EventSink s) { sinks.append(s); }, [&] { ++cancels; }});
    // The context is held in a unique_ptr so the "context" row can destroy it and end the
    // subscription.
    auto context = std::make_unique<QObject>();
    QList<int> received;
    auto subscription = std::make_unique<EventSubscription>(messenger.listen(
        testChannel, context.get(), [&](const QVariant &event) { received.append(event.toInt()); }));

    // Moving the handle keeps the subscription.
    EventSubscription moved = std::move(*subscription);
    subscription.reset();
    QCOMPARE(sinks.size(), 1);
    QCOMPARE(cancels, 0);
    const EventSink sink = sinks.first();
    sink.success(1);
    QTRY_COMPARE(received, QList<int>{1});

    sink.success(2); // queued, not yet delivered when the subscription stops
    QList<int> secondReceived;
    EventSubscription second;
    if (how == QLatin1String("cancel")) {
        moved.cancel();
    } else if (how == QLatin1String("destroy")) {
        {
            EventSubscription dying = std::move(moved);
        }
    } else if (how == QLatin1String("assign")) {
        moved = EventSubscription();
    } else if (how == QLatin1String("context")) {
        context.reset();
    } else {
        second = messenger.listen(testChannel, this,
                                  [&](const QVariant &event) { secondReceived.append(event.toInt()); });
    }
    // Every way of stopping calls the host's cancel once and deactivates the sink, so 2, still
    // queued, and the later value and error never reach received. In "relisten", a second listen
    // on the same channel ends the first subscription.
    QCOMPARE(cancels, 1);
    QVERIFY(!sink.isActive());
    sink.success(3);
    sink.error(QStringLiteral("late"), QStringLiteral("dropped"));
    QTest::qWait(30);
    QCOMPARE(received, QList<int>{1});

    // Whatever happens to the handle afterwards, the host hears once.
    moved.cancel();
    moved = EventSubscription();
    QCOMPARE(cancels, 1);

    if (how == QLatin1String("relisten")) {
        // The host's listen ran again for the second subscription, and only that subscription gets
        // 4.
        QCOMPARE(sinks.size(), 2);
        sinks.last().success(4);
        QTRY_COMPARE(secondReceived, QList<int>{4});
        QCOMPARE(received, QList<int>{1});
    }
}

// The host thread keeps sending through a copy of the sink after the subscription is cancelled and
// after the messenger is destroyed.
void TestNativeChannels::sinkOutlivesCancellationAndTheMessenger()
{
    auto messenger = std::make_unique<ChannelMessenger>();
    EventSink sink;
    int cancels = 0;
    messenger->setHostStreamHandler(testChannel,
                                    StreamHandler{[&](EventSink s) { sink = s; }, [&] { ++cancels; }});
    int received = 0;
    EventSubscription subscription = messenger->listen(
        testChannel, this, [&](const QVariant &) { ++received; },
        [&](const PlatformException &) { ++received; });

    // stop and sent are atomics because the worker thread and the test thread both use them.
    std::atomic<bool> stop = false;
    std::atomic<int> sent = 0;
    const EventSink hostSink = sink;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        while (!stop) {
            hostSink.success(sent.fetch_add(1));
            hostSink.error(QStringLiteral("noise"), QStringLiteral("also dropped after cancel"));
        }
        hostSink.endOfStream();
    }));
    worker->start();
    // Waits until more than 10 deliveries have arrived, so the stream is known to be live before
    // it is cancelled.
    QTRY_VERIFY(received > 10);

    subscription.cancel();
    QCOMPARE(cancels, 1);
    const int atCancel = received;
    const int sentAtCancel = sent;
    // Over 100 more sends after the cancel show the host keeps sending through the sink, while no
    // further deliveries are received.
    QTRY_VERIFY(sent > sentAtCancel + 100); // the host keeps sending
    QTest::qWait(20);
    QCOMPARE(received, atCancel);

    // The messenger is destroyed while hostSink is still in use on the worker thread. After that,
    // received is unchanged and the host is not cancelled a second time.
    messenger.reset(); // while the host thread still sends
    QTRY_VERIFY(sent > sentAtCancel + 200);
    stop = true;
    QVERIFY(worker->wait(5000));
    QCOMPARE(received, atCancel);
    QCOMPARE(cancels, 1);
}
