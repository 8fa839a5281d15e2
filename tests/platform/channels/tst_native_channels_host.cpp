// The channel wrappers, the scripted test host and the Linux host's
// menu-bar channel.

#include "tst_native_channels.h"

#include "host/linux/linux_host.h"
#include "platform/channels/method_channel.h"
#include "support/fake_host.h"

#include <QSignalSpy>
#include <QTimer>

#include <memory>

using namespace std::chrono_literals;

// Checks that MethodChannel and EventChannel reach the messenger given to them, and not the
// process-wide one.
void TestNativeChannels::wrappersUseTheirMessenger()
{
    ChannelMessenger local;
    const MethodChannel channel(testChannel, local);
    QCOMPARE(channel.name(), testChannel);
    // Only local gets a host handler, so the same call through a channel on
    // ChannelMessenger::instance() finds nothing and fails as missing.
    local.setHostMethodHandler(testChannel, echo());
    QCOMPARE(awaitCall(channel.invokeMethod(QStringLiteral("echo"), 5)).value, QVariant(5));
    QCOMPARE(
        awaitCall(
            MethodChannel(testChannel, ChannelMessenger::instance()).invokeMethod(QStringLiteral("echo"), 5))
            .errorType,
        QStringLiteral("MissingPluginException")); // the process messenger has no handler

    // setMethodCallHandler registers an app-side handler on the channel's messenger, which is why
    // invokeAppMethod on local reaches it. Passing nullptr later removes it.
    channel.setMethodCallHandler([](const MethodCall &call) -> QCoro::Task<QVariant> {
        co_return QStringLiteral("app got ") + call.method;
    });
    QCOMPARE(awaitCall(local.invokeAppMethod(testChannel, QStringLiteral("ping"))).value,
             QVariant(QStringLiteral("app got ping")));
    channel.setMethodCallHandler(nullptr);
    QVERIFY(!local.hasAppMethodHandler(testChannel));

    EventSink sink;
    // The stream handler's listen callback keeps the sink, so the test can push events the way a
    // host would.
    local.setHostStreamHandler(testChannel, StreamHandler{[&](EventSink s) { sink = s; }, {}});
    const EventChannel events(testChannel, local);
    QCOMPARE(events.name(), testChannel);
    QVariantList received;
    EventSubscription subscription =
        events.receiveBroadcastStream(this, [&](const QVariant &event) { received.append(event); });
    // QTRY_COMPARE waits, so the check holds whether the event arrives at once or through the
    // event loop.
    sink.success(QVariantMap{{QStringLiteral("key"), QStringLiteral("space")}});
    QTRY_COMPARE(received, (QVariantList{QVariantMap{{QStringLiteral("key"), QStringLiteral("space")}}}));

    // The process-wide messenger lives on the application's thread.
    QCOMPARE(ChannelMessenger::instance().thread(), QCoreApplication::instance()->thread());
    // Both calls return the same address, so instance() hands out a single object.
    QCOMPARE(&ChannelMessenger::instance(), &ChannelMessenger::instance());
}

// FakeHost scripts three kinds of replies: answer returns a fixed value, fail returns an error
// code and message, and respond computes the reply from the arguments.
void TestNativeChannels::fakeHostScriptsRecordsAndStreams()
{
    ChannelMessenger messenger;
    const QString unscripted = QStringLiteral("com.quillet.macos/unscripted");
    FakeHost host(messenger);
    host.answer(testChannel, QStringLiteral("getVersion"), QStringLiteral("1.2.3"));
    host.fail(testChannel, QStringLiteral("start"), QStringLiteral("PERMISSION_DENIED"),
              QStringLiteral("no"));
    host.respond(testChannel, QStringLiteral("double"),
                 [](const QVariant &value) { return value.toInt() * 2; });

    const QVariantMap startArguments{{QStringLiteral("sampleRate"), 16000}};
    QCOMPARE(awaitCall(messenger.invokeHostMethod(testChannel, QStringLiteral("getVersion"))).value,
             QVariant(QStringLiteral("1.2.3")));
    const CallOutcome failed =
        awaitCall(messenger.invokeHostMethod(testChannel, QStringLiteral("start"), startArguments));
    QCOMPARE(failed.code, QStringLiteral("PERMISSION_DENIED"));
    QCOMPARE(failed.message, QStringLiteral("no"));
    // With a 10 ms delay the doubled value (21 becomes 42) still arrives, so delayed replies are
    // awaited, not lost.
    host.setDelay(10ms);
    QCOMPARE(awaitCall(messenger.invokeHostMethod(testChannel, QStringLiteral("double"), 21)).value,
             QVariant(42));
    // A method nobody scripted, on a channel FakeHost serves, finishes without an error and with a
    // null value.
    const CallOutcome other = awaitCall(messenger.invokeHostMethod(testChannel, QStringLiteral("other")));
    QVERIFY(other.finished);
    QCOMPARE(other.errorType, QString());
    QVERIFY(other.value.isNull());
    // A channel FakeHost never scripted has no handler on the messenger, so the call fails as
    // missing and is not recorded.
    QCOMPARE(awaitCall(messenger.invokeHostMethod(unscripted, QStringLiteral("x"))).errorType,
             QStringLiteral("MissingPluginException"));

    // Four calls are recorded in order: getVersion, start, double and other. The call on the
    // unscripted channel is not among them.
    QCOMPARE(host.calls().size(), 4);
    const QStringList methods{host.calls().at(0).method, host.calls().at(1).method, host.calls().at(2).method,
                              host.calls().at(3).method};
    QCOMPARE(methods, (QStringList{QStringLiteral("getVersion"), QStringLiteral("start"),
                                   QStringLiteral("double"), QStringLiteral("other")}));
    QCOMPARE(host.calls().at(1).arguments, QVariant(startArguments));
    QCOMPARE(host.callsTo(testChannel, QStringLiteral("start")).size(), 1);
    QVERIFY(host.callsTo(unscripted).isEmpty());

    const QString stream = QStringLiteral("com.quillet.macos/hotkey_events");
    // emitEvent reports whether a listener took the event, so it returns false before anyone
    // listens and after the subscription ends.
    QVERIFY(!host.emitEvent(stream, 1)); // nobody listens yet
    host.provideStream(stream);
    QVariantList events;
    QStringList errors;
    // The subscription is held in a unique_ptr so that reset can end it at a chosen point, which
    // must make FakeHost count one cancel.
    auto subscription = std::make_unique<EventSubscription>(messenger.listen(
        stream, this, [&](const QVariant &event) { events.append(event); },
        [&](const PlatformException &error) { errors.append(error.code()); }));
    QCOMPARE(host.listenCount(stream), 1);
    QVERIFY(host.emitEvent(stream, QStringLiteral("pressed")));
    QVERIFY(host.emitError(stream, QStringLiteral("BUSY"), QStringLiteral("busy")));
    QTRY_COMPARE(events, QVariantList{QStringLiteral("pressed")});
    QTRY_COMPARE(errors, QStringList{QStringLiteral("BUSY")});
    subscription.reset();
    QCOMPARE(host.cancelCount(stream), 1);
    QVERIFY(!host.isListening(stream));
    QVERIFY(!host.emitEvent(stream, QStringLiteral("late")));

    // callApp sends a call the other way, from host to app, and the app handler turns 1 into 2.
    messenger.setAppMethodHandler(testChannel, [](const MethodCall &call) -> QCoro::Task<QVariant> {
        co_return call.arguments.toInt() + 1;
    });
    QCOMPARE(awaitCall(host.callApp(testChannel, QStringLiteral("next"), 1)).value, QVariant(2));
}

// The last four columns hold the expected state after the call. A null QVariant means that field
// must be unset.
void TestNativeChannels::menuBarHostRemembersWhatTheAppSends_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariant>("arguments");
    QTest::addColumn<QVariant>("status");
    QTest::addColumn<QVariant>("hotkey");
    QTest::addColumn<QVariant>("loaded");
    QTest::addColumn<QVariant>("modelName");

    // Each row starts from a model "tiny" reported as loaded.
    const QVariant tiny = QStringLiteral("tiny");
    QTest::newRow("status") << QStringLiteral("updateStatus")
                            << QVariant(QVariantMap{{QStringLiteral("status"), QStringLiteral("recording")}})
                            << QVariant(QStringLiteral("recording")) << QVariant() << QVariant(true) << tiny;
    QTest::newRow("hotkey") << QStringLiteral("updateHotkey")
                            << QVariant(
                                   QVariantMap{{QStringLiteral("hotkey"), QStringLiteral("option+space")}})
                            << QVariant() << QVariant(QStringLiteral("option+space")) << QVariant(true)
                            << tiny;
    // The new name "base" replaces the earlier "tiny".
    QTest::newRow("model loaded") << QStringLiteral("updateModelLoaded")
                                  << QVariant(
                                         QVariantMap{{QStringLiteral("loaded"), true},
                                                     {QStringLiteral("modelName"), QStringLiteral("base")}})
                                  << QVariant() << QVariant() << QVariant(true)
                                  << QVariant(QStringLiteral("base"));
    // loaded false without a name is expected to clear the earlier "tiny", not keep it.
    QTest::newRow("model unloaded, name absent")
        << QStringLiteral("updateModelLoaded") << QVariant(QVariantMap{{QStringLiteral("loaded"), false}})
        << QVariant() << QVariant() << QVariant(false) << QVariant();
}

void TestNativeChannels::menuBarHostRemembersWhatTheAppSends()
{
    QFETCH(QString, method);
    QFETCH(QVariant, arguments);
    QFETCH(QVariant, status);
    QFETCH(QVariant, hotkey);
    QFETCH(QVariant, loaded);
    QFETCH(QVariant, modelName);

    ChannelMessenger messenger;
    LinuxHost host;
    host.install(messenger);
    QSignalSpy changes(&host.menuBar(), &MenuBarHost::stateChanged);
    const MethodChannel menu(QString::fromLatin1(MenuBarChannel::name), messenger);
    // Setup call that marks "tiny" as loaded before each row's own call.
    QVERIFY(awaitCall(menu.invokeMethod(QStringLiteral("updateModelLoaded"),
                                        QVariantMap{{QStringLiteral("loaded"), true},
                                                    {QStringLiteral("modelName"), QStringLiteral("tiny")}}))
                .finished);

    const CallOutcome outcome = awaitCall(menu.invokeMethod(method, arguments));
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.errorType, QString());
    QVERIFY(outcome.value.isNull());
    // stateChanged fires once for the setup call and once for the row's call, which gives 2.
    QCOMPARE(changes.size(), 2);

    // Turns an empty optional into a null QVariant and a set one into its value, so each field
    // compares directly with the row's column.
    const auto asVariant = [](const auto &optional) { return optional ? QVariant(*optional) : QVariant(); };
    const MenuBarHostState &state = host.menuBar().state();
    QCOMPARE(asVariant(state.status), status);
    QCOMPARE(asVariant(state.hotkey), hotkey);
    QCOMPARE(asVariant(state.modelLoaded), loaded);
    QCOMPARE(asVariant(state.modelName), modelName);
}

// Malformed arguments fail as PlatformException with code bad_args. An unknown method, or a host
// that was uninstalled, fails as MissingPluginException with an empty code.
void TestNativeChannels::menuBarHostRefusesBadCalls_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariant>("arguments");
    QTest::addColumn<bool>("uninstalled");
    QTest::addColumn<QString>("errorType");
    QTest::addColumn<QString>("code");

    const QString platform = QStringLiteral("PlatformException");
    const QString missing = QStringLiteral("MissingPluginException");
    QTest::newRow("status without arguments")
        << QStringLiteral("updateStatus") << QVariant() << false << platform << QStringLiteral("bad_args");
    QTest::newRow("hotkey not a text")
        << QStringLiteral("updateHotkey") << QVariant(QVariantMap{{QStringLiteral("hotkey"), 3}}) << false
        << platform << QStringLiteral("bad_args");
    QTest::newRow("loaded missing") << QStringLiteral("updateModelLoaded")
                                    << QVariant(
                                           QVariantMap{{QStringLiteral("modelName"), QStringLiteral("base")}})
                                    << false << platform << QStringLiteral("bad_args");
    QTest::newRow("unknown method") << QStringLiteral("blink") << QVariant() << false << missing << QString();
    QTest::newRow("host uninstalled")
        << QStringLiteral("updateStatus")
        << QVariant(QVariantMap{{QStringLiteral("status"), QStringLiteral("idle")}}) << true << missing
        << QString();
}

void TestNativeChannels::menuBarHostRefusesBadCalls()
{
    QFETCH(QString, method);
    QFETCH(QVariant, arguments);
    QFETCH(bool, uninstalled);
    QFETCH(QString, errorType);
    QFETCH(QString, code);

    ChannelMessenger messenger;
    LinuxHost host;
    host.install(messenger);
    if (uninstalled)
        host.uninstall();
    QCOMPARE(host.isInstalled(), !uninstalled);

    const CallOutcome outcome =
        awaitCall(messenger.invokeHostMethod(QString::fromLatin1(MenuBarChannel::name), method, arguments));
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.errorType, errorType);
    QCOMPARE(outcome.code, code);
    // A refused call leaves the status, hotkey and loaded fields all unset.
    QVERIFY(!host.menuBar().state().status);
    QVERIFY(!host.menuBar().state().hotkey);
    QVERIFY(!host.menuBar().state().modelLoaded);
}

// Runs the real application event loop, because terminateNow is expected to end it.
void TestNativeChannels::terminateNowQuitsTheEventLoop()
{
    ChannelMessenger messenger;
    LinuxHost host;
    host.install(messenger);
    QSignalSpy terminate(&host.menuBar(), &MenuBarHost::terminateRequested);

    auto outcome = std::make_shared<CallOutcome>();
    // The zero-delay timer starts the call only once exec() is running. The immediately invoked
    // coroutine lambda takes the task and a shared_ptr, so outcome stays alive in the coroutine
    // frame after the timer lambda returns.
    QTimer::singleShot(0, &messenger, [&messenger, outcome] {
        [](QCoro::Task<QVariant> task, std::shared_ptr<CallOutcome> outcome) -> QCoro::Task<> {
            outcome->value = co_await task;
            outcome->finished = true;
        }(messenger.invokeHostMethod(QString::fromLatin1(MenuBarChannel::name),
                                                                             QStringLiteral("terminateNow")),
                                                                             outcome);
    });
    // Ends the loop with another code should terminateNow not do it.
    QTimer guard;
    guard.setSingleShot(true);
    // After 5 s the guard exits with 42, so a terminateNow that does not quit shows up as a wrong
    // exit code rather than a hang.
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(42); });
    guard.start(5000);

    // A return of 0 instead of the guard's 42 shows that the loop ended through terminateNow.
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(terminate.size(), 1);
    QVERIFY(outcome->finished); // answered before the loop ended
    QVERIFY(outcome->value.isNull());
}

void TestNativeChannels::menuCommandsReachTheApp()
{
    ChannelMessenger messenger;
    LinuxHost host;
    host.menuBar().sendCommand(MenuBarChannel::Command::onOpenAbout); // not installed: ignored
    host.install(messenger);

    QStringList commands;
    // The MethodChannel here is a temporary. The handler outlives it because it is registered on
    // the messenger, as the commands received later show.
    MethodChannel(QString::fromLatin1(MenuBarChannel::name), messenger)
        .setMethodCallHandler([&](const MethodCall &call) -> QCoro::Task<QVariant> {
            commands << call.method;
            co_return {};
        });
    host.menuBar().sendCommand(MenuBarChannel::Command::onStartRecording);
    host.menuBar().sendCommand(MenuBarChannel::Command::onOpenSettings);
    // The commands arrive as method calls named after the command and in the order they were sent.
    // onOpenAbout is absent because it was sent before install.
    QTRY_COMPARE(commands,
                 (QStringList{QStringLiteral("onStartRecording"), QStringLiteral("onOpenSettings")}));
}
