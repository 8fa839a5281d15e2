// The native channels between the application and the host: method calls in
// both directions, their value kinds, error mapping and missing handlers.

#include "tst_native_channels.h"

#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QPoint>
#include <QUrl>

#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;

// Rows carry values of kinds the channel does not carry: a date, a point, and the same kinds
// nested one list or two maps deep. The kind column is the type name the error must mention. The
// helper supplies the direction column, since each row lambda adds only the later columns.
void TestNativeChannels::argumentsOfOtherKindsAreRefused_data()
{
    QTest::addColumn<Direction>("direction");
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<QString>("kind");

    const QVariant date = QDateTime(QDate(2024, 5, 1), QTime(12, 0));
    const QVariant url = QUrl(QStringLiteral("https://example.org"));
    addForBothDirections("date", [&](QTestData &row) { row << date << QStringLiteral("QDateTime"); });
    addForBothDirections("point",
                         [&](QTestData &row) { row << QVariant(QPoint(1, 2)) << QStringLiteral("QPoint"); });
    addForBothDirections("date inside a list", [&](QTestData &row) {
        row << QVariant(QVariantList{1, QStringLiteral("a"), date}) << QStringLiteral("QDateTime");
    });
    addForBothDirections("url deep inside a map", [&](QTestData &row) {
        row << QVariant(QVariantMap{{QStringLiteral("outer"), QVariantMap{{QStringLiteral("link"), url}}}})
            << QStringLiteral("QUrl");
    });
}

// An argument of an unsupported kind must fail as a plain "Exception" whose message names both the
// type and the channel. The handler must not run, so handled stays 0, which shows the value is
// refused before dispatch.
void TestNativeChannels::argumentsOfOtherKindsAreRefused()
{
    QFETCH(Direction, direction);
    QFETCH(QVariant, argument);
    QFETCH(QString, kind);

    ChannelMessenger messenger;
    int handled = 0;
    registerHandler(messenger, direction, [&](const MethodCall &) -> QCoro::Task<QVariant> {
        ++handled;
        co_return {};
    });

    // For the nested rows, the refusal still has to name the inner type, such as QUrl two maps
    // deep.
    const CallOutcome outcome = awaitCall(invoke(messenger, direction, QStringLiteral("send"), argument));
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.errorType, QStringLiteral("Exception"));
    QVERIFY2(outcome.message.contains(kind) && outcome.message.contains(testChannel),
             qPrintable(outcome.message));
    QCOMPARE(handled, 0);
}

// Most rows expect the value back unchanged. There are two conversions: a nullptr becomes an
// invalid QVariant, and a QStringList arrives as a QVariantList.
void TestNativeChannels::valuesRoundTrip_data()
{
    QTest::addColumn<Direction>("direction");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected");

    const auto same = [](const char *name, const QVariant &value) {
        addForBothDirections(name, [&](QTestData &row) { row << value << value; });
    };
    same("none", QVariant());
    same("true", true);
    same("false", false);
    same("int", -7);
    // 1 << 40 is 1,099,511,627,776, which is beyond a 32-bit int, so the row checks that a qint64
    // is not narrowed.
    same("qint64", QVariant(qint64(1) << 40));
    same("double", 0.25);
    same("empty text", QString(QLatin1String("")));
    same("text", QStringLiteral("Grüße, 日本"));
    // The explicit size of 3 keeps the bytes after the first zero; without it the QByteArray would
    // stop at that zero.
    same("bytes with zeros", QByteArray("\x00\x01\xff", 3));
    same("empty list", QVariantList());
    same("mixed list", QVariantList{1, QStringLiteral("two"), 3.5, QVariant(), QByteArray("4")});
    same("map",
         QVariantMap{{QStringLiteral("status"), QStringLiteral("recording")}, {QStringLiteral("n"), 2}});
    same("nested", QVariantMap{{QStringLiteral("frames"),
                                QVariantList{QVariantMap{{QStringLiteral("pcm"), QByteArray("ab")}},
                                             QVariantList{true, qint64(5)}}}});
    addForBothDirections("null pointer becomes none",
                         [](QTestData &row) { row << QVariant::fromValue(nullptr) << QVariant(); });
    addForBothDirections("text list becomes a list", [](QTestData &row) {
        row << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")})
            << QVariant(QVariantList{QStringLiteral("a"), QStringLiteral("b")});
    });
}

// Both the argument the handler saw and the value returned must equal expected and also have its
// exact metaType. This catches, for example, an int that comes back as a qint64, which QVariant
// equality alone could let pass.
void TestNativeChannels::valuesRoundTrip()
{
    QFETCH(Direction, direction);
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);

    ChannelMessenger messenger;
    QList<QVariant> received;
    registerHandler(messenger, direction, echo(&received));

    const CallOutcome outcome = awaitCall(invoke(messenger, direction, QStringLiteral("echo"), value));
    QVERIFY(outcome.finished);
    // An empty errorType means the call succeeded.
    QCOMPARE(outcome.errorType, QString());
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first(), expected);
    QCOMPARE(received.first().metaType(), expected.metaType());
    QCOMPARE(outcome.value, expected);
    QCOMPARE(outcome.value.metaType(), expected.metaType());
}

// Rows give results the channel cannot carry: a date, or a point inside a list.
void TestNativeChannels::resultsOfOtherKindsFail_data()
{
    QTest::addColumn<Direction>("direction");
    QTest::addColumn<QVariant>("result");

    addForBothDirections("date", [](QTestData &row) { row << QVariant(QDateTime::currentDateTime()); });
    addForBothDirections("point in a list",
                         [](QTestData &row) { row << QVariant(QVariantList{QPoint(1, 1)}); });
}

// An unsupported result is reported differently from an unsupported argument: it comes back as
// PlatformException with code invalid_result, and the message names the method, here "get".
void TestNativeChannels::resultsOfOtherKindsFail()
{
    QFETCH(Direction, direction);
    QFETCH(QVariant, result);

    ChannelMessenger messenger;
    registerHandler(messenger, direction,
                    [result](const MethodCall &) -> QCoro::Task<QVariant> { co_return result; });

    const CallOutcome outcome = awaitCall(invoke(messenger, direction, QStringLiteral("get")));
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.errorType, QStringLiteral("PlatformException"));
    QCOMPARE(outcome.code, QStringLiteral("invalid_result"));
    QVERIFY2(outcome.message.contains(QStringLiteral("get")), qPrintable(outcome.message));
}

// suspendFirst throws after a 5 ms suspension instead of at once. beforeTheTask throws before any
// coroutine exists. The rows show the mapping: a PlatformException keeps its code and message; an
// AppException becomes code "error" with its toString text; a std::exception becomes code "error"
// with its what() text; a MissingPluginException stays one, with no code.
void TestNativeChannels::handlerFailuresReachTheCaller_data()
{
    QTest::addColumn<Direction>("direction");
    QTest::addColumn<std::function<void()>>("thrower");
    QTest::addColumn<bool>("suspendFirst");
    QTest::addColumn<bool>("beforeTheTask");
    QTest::addColumn<QString>("errorType");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");

    const std::function<void()> denied = [] {
        throw PlatformException(QStringLiteral("PERMISSION_DENIED"),
                                QStringLiteral("Microphone access denied"));
    };
    const std::function<void()> general = [] { throw AppException(QStringLiteral("disk full")); };
    const std::function<void()> standard = [] { throw std::runtime_error("bad state"); };
    const std::function<void()> missing = [] {
        throw MissingPluginException(QStringLiteral("start"), testChannel);
    };
    const QString platform = QStringLiteral("PlatformException");
    const QString deniedText = QStringLiteral("Microphone access denied");

    addForBothDirections("platform error", [&](QTestData &row) {
        row << denied << false << false << platform << QStringLiteral("PERMISSION_DENIED") << deniedText;
    });
    addForBothDirections("platform error after suspending", [&](QTestData &row) {
        row << denied << true << false << platform << QStringLiteral("PERMISSION_DENIED") << deniedText;
    });
    addForBothDirections("application error", [&](QTestData &row) {
        row << general << true << false << platform << QStringLiteral("error")
            << QStringLiteral("Exception: disk full");
    });
    addForBothDirections("standard exception", [&](QTestData &row) {
        row << standard << false << false << platform << QStringLiteral("error")
            << QStringLiteral("bad state");
    });
    addForBothDirections("thrown before a task exists", [&](QTestData &row) {
        row << standard << false << true << platform << QStringLiteral("error")
            << QStringLiteral("bad state");
    });
    addForBothDirections("handler without the method", [&](QTestData &row) {
        row << missing << false << false << QStringLiteral("MissingPluginException") << QString()
            << QStringLiteral("No implementation found for method start on channel ") + testChannel;
    });
}

void TestNativeChannels::handlerFailuresReachTheCaller()
{
    QFETCH(Direction, direction);
    QFETCH(std::function<void()>, thrower);
    QFETCH(bool, suspendFirst);
    QFETCH(bool, beforeTheTask);
    QFETCH(QString, errorType);
    QFETCH(QString, code);
    QFETCH(QString, message);

    ChannelMessenger messenger;
    // This lambda has no co_ keyword, so it is an ordinary function. thrower runs inside the call
    // that would create the task, and the messenger must turn that into the same error as a throw
    // inside a coroutine.
    if (beforeTheTask) {
        registerHandler(messenger, direction, [thrower](const MethodCall &) -> QCoro::Task<QVariant> {
            thrower();
            // Reached only if thrower returns; it exists to satisfy the return type.
            return QCoro::Task<QVariant>();
        });
    } else {
        registerHandler(messenger, direction,
                        [thrower, suspendFirst](const MethodCall &) -> QCoro::Task<QVariant> {
                            // Suspending first moves the throw to a later event-loop turn, after
                            // the handler has already handed back its task.
                            if (suspendFirst)
                                co_await QCoro::sleepFor(5ms);
                            thrower();
                            co_return QStringLiteral("not reached");
                        });
    }

    const CallOutcome outcome = awaitCall(invoke(messenger, direction, QStringLiteral("start")));
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.errorType, errorType);
    QCOMPARE(outcome.code, code);
    QCOMPARE(outcome.message, message);
}

// Covers a handler that was never registered and one that was registered and then cleared with
// nullptr.
void TestNativeChannels::callsWithoutHandlerFailAsMissing_data()
{
    QTest::addColumn<Direction>("direction");
    QTest::addColumn<bool>("registerThenRemove");

    addForBothDirections("never registered", [](QTestData &row) { row << false; });
    addForBothDirections("removed", [](QTestData &row) { row << true; });
}

void TestNativeChannels::callsWithoutHandlerFailAsMissing()
{
    QFETCH(Direction, direction);
    QFETCH(bool, registerThenRemove);

    ChannelMessenger messenger;
    int otherCalls = 0;
    const MethodHandler counting = [&](const MethodCall &) -> QCoro::Task<QVariant> {
        ++otherCalls;
        co_return {};
    };
    // A handler on another channel, and one for the other direction on this
    // channel, must not answer.
    messenger.setHostMethodHandler(QStringLiteral("com.quillet.macos/other"), counting);
    messenger.setAppMethodHandler(QStringLiteral("com.quillet.macos/other"), counting);
    // Registers the counting handler for the opposite direction on the same channel.
    registerHandler(messenger, direction == Direction::toHost ? Direction::toApp : Direction::toHost,
                    counting);
    if (registerThenRemove) {
        registerHandler(messenger, direction, echo());
        // Setting a null handler must unregister the echo handler registered just before it.
        registerHandler(messenger, direction, nullptr);
    }

    const CallOutcome outcome = awaitCall(invoke(messenger, direction, QStringLiteral("start")));
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.errorType, QStringLiteral("MissingPluginException"));
    QCOMPARE(outcome.message,
             QStringLiteral("No implementation found for method start on channel ") + testChannel);
    // otherCalls staying 0 proves that neither the other channel nor the other direction answered.
    QCOMPARE(otherCalls, 0);
}

void TestNativeChannels::handlerRunsAfterTheCallerAndMayAnswerLater()
{
    ChannelMessenger messenger;
    QStringList order;
    // Each handler records its start, sleeps 30 ms, and then answers with the method name followed
    // by " done".
    messenger.setHostMethodHandler(testChannel, [&](const MethodCall &call) -> QCoro::Task<QVariant> {
        order << QStringLiteral("handler ") + call.method;
        co_await QCoro::sleepFor(30ms);
        co_return call.method + QStringLiteral(" done");
    });

    QElapsedTimer clock;
    clock.start();
    // Both calls return tasks straight away. The recorded order shows that no handler had started
    // by the time the caller's next line ran.
    QCoro::Task<QVariant> first = messenger.invokeHostMethod(testChannel, QStringLiteral("first"));
    QCoro::Task<QVariant> second = messenger.invokeHostMethod(testChannel, QStringLiteral("second"));
    order << QStringLiteral("caller continues");

    const CallOutcome firstOutcome = awaitCall(std::move(first));
    const CallOutcome secondOutcome = awaitCall(std::move(second));
    QCOMPARE(firstOutcome.value, QVariant(QStringLiteral("first done")));
    QCOMPARE(secondOutcome.value, QVariant(QStringLiteral("second done")));
    // Each handler slept 30 ms. The bound holds whether the two sleeps overlapped or ran one after
    // the other.
    QVERIFY(clock.elapsed() >= 30);
    // Neither handler ran inside its caller's call, and they started in the
    // order of the calls.
    QCOMPARE(order, (QStringList{QStringLiteral("caller continues"), QStringLiteral("handler first"),
                                 QStringLiteral("handler second")}));
}

// The messenger is destroyed before its handler can run. The pending task must still finish within
// 1000 ms as a MissingPluginException, and handled stays 0.
void TestNativeChannels::pendingCallsFailWhenTheMessengerGoes()
{
    auto messenger = std::make_unique<ChannelMessenger>();
    int handled = 0;
    messenger->setHostMethodHandler(testChannel, [&](const MethodCall &) -> QCoro::Task<QVariant> {
        ++handled;
        co_return true;
    });
    QCoro::Task<QVariant> call = messenger->invokeHostMethod(testChannel, QStringLiteral("start"));
    // The messenger is reset right after the call, with no event-loop turn in between, so the
    // handler has had no chance to start.
    messenger.reset();

    const CallOutcome outcome = awaitCall(std::move(call), 1000);
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.errorType, QStringLiteral("MissingPluginException"));
    QCOMPARE(handled, 0);
}

// text holds toString() and what holds what(); both must equal expected.
void TestNativeChannels::exceptionTextForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("expected");

    const auto row = [](const char *name, const AppException &error, const QString &expected) {
        QTest::newRow(name) << error.toString() << QString::fromUtf8(error.what()) << expected;
    };
    row("platform error",
        PlatformException(QStringLiteral("DEVICE_NOT_AVAILABLE"), QStringLiteral("No input device")),
        QStringLiteral("PlatformException(DEVICE_NOT_AVAILABLE, No input device)"));
    // A code and a message that contain %1 and %2 must come out literally. The formatting must not
    // treat them as QString::arg placeholders.
    row("platform error with a percent sign",
        PlatformException(QStringLiteral("%1"), QStringLiteral("100%2")),
        QStringLiteral("PlatformException(%1, 100%2)"));
    row("missing handler",
        MissingPluginException(QStringLiteral("getVersion"), QStringLiteral("com.quillet.macos/sparkle")),
        QStringLiteral("MissingPluginException: No implementation found for method getVersion on channel "
                       "com.quillet.macos/sparkle"));
    // A general error with a cause adds the cause in parentheses after its message.
    row("general error keeps its form", AppException(QStringLiteral("broken"), QStringLiteral("cause")),
        QStringLiteral("Exception: broken (caused by: cause)"));
}

void TestNativeChannels::exceptionTextForms()
{
    QFETCH(QString, text);
    QFETCH(QString, what);
    QFETCH(QString, expected);

    QCOMPARE(text, expected);
    QCOMPARE(what, expected);
}

// Runs the tests under a QCoreApplication, whose event loop drives the handlers' timers and the
// queued calls.
QTEST_GUILESS_MAIN(TestNativeChannels)
