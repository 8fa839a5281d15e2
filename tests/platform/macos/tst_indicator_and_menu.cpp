// The floating indicator and the status-bar menu over a scripted host: show
// and hide set the visible flag from the host's answers, platform errors give
// false (the "not visible" race quietly), clicks arrive once and nothing
// after dispose; every menu command reaches its own callback.

#include "features/workflow/providers/floating_indicator_provider.h"
#include "platform/macos/channel_messenger_provider.h"
#include "platform/macos/floating_indicator_macos.h"
#include "platform/macos/menu_bar_manager_macos.h"
#include "support/await_task.h"
#include "support/fake_host.h"
#include "support/log_capture.h"
#include "support/test_doubles.h"

#include <QtTest>

namespace {

// Show, hide, hotkey and volume calls go over this channel.
const QString indicatorChannel = QStringLiteral("com.quillet.macos/floating_indicator");
// The indicator subscribes to this stream, which carries both escape presses and panel clicks.
const QString events = QStringLiteral("com.quillet.macos/escape_key_events");
// Menu updates go out on this channel, and the host calls the menu commands back on it.
const QString menuBar = QStringLiteral("com.quillet.macos/menu_bar");

} // namespace

// Each test builds its own FakeHost around the process-wide ChannelMessenger::instance(), and that
// host lives only as long as the test function.
class TestIndicatorAndMenu : public QObject {
    Q_OBJECT

private slots:
    void visibleFlagFollowsTheHostsAnswers_data();
    void visibleFlagFollowsTheHostsAnswers();
    void callsCarryTheirArguments();
    void platformErrorsGiveFalse_data();
    void platformErrorsGiveFalse();
    void aMissingHostReachesTheCaller();
    void clicksArriveOnceAndNotAfterDispose();
    void providerListensAtOnceAndTearsDown();
    void providerTalksToTheMessengerItIsGiven();
    void everyMenuCommandReachesItsCallback_data();
    void everyMenuCommandReachesItsCallback();
    void menuUpdatesSurviveHostFailures();
};

void TestIndicatorAndMenu::visibleFlagFollowsTheHostsAnswers_data()
{
    QTest::addColumn<QVariant>("reply");
    QTest::addColumn<bool>("visible");
    QTest::newRow("shown") << QVariant(true) << true;
    QTest::newRow("refused") << QVariant(false) << false;
    // Anything other than a bool true, whether no reply or a string, leaves the indicator hidden.
    QTest::newRow("no answer") << QVariant() << false;
    QTest::newRow("not a bool") << QVariant(QStringLiteral("yes")) << false;
}

void TestIndicatorAndMenu::visibleFlagFollowsTheHostsAnswers()
{
    QFETCH(QVariant, reply);
    QFETCH(bool, visible);
    LogCapture log;
    FakeHost host(ChannelMessenger::instance());
    host.answer(indicatorChannel, QStringLiteral("showTopCenter"), reply);
    host.answer(indicatorChannel, QStringLiteral("hide"), true);
    // The flag starts false and changes only from the host's answers.
    FloatingIndicatorMacOS indicator(ChannelMessenger::instance());
    QVERIFY(!indicator.isVisible());

    // showTopCenter returns the flag it stored, and the log line records the outcome either way.
    QCOMPARE(awaitTask(indicator.showTopCenter()), visible);
    QCOMPARE(indicator.isVisible(), visible);
    QVERIFY(log.contains(QStringLiteral("FloatingIndicator shown at top center: ") +
                         (visible ? QStringLiteral("true") : QStringLiteral("false"))));

    // hide clears the flag when the host answers true.
    QCOMPARE(awaitTask(indicator.hide()), true);
    QVERIFY(!indicator.isVisible());
}

void TestIndicatorAndMenu::callsCarryTheirArguments()
{
    LogCapture log;
    FakeHost host(ChannelMessenger::instance());
    host.answer(indicatorChannel, QStringLiteral("setHotkey"), true);
    host.answer(indicatorChannel, QStringLiteral("updateVolume"), true);
    FloatingIndicatorMacOS indicator(ChannelMessenger::instance());

    QCOMPARE(awaitTask(indicator.setHotkey(QStringLiteral("option+space"))), true);
    // The levels are sent under "levels" as a QVariantList, and the hotkey is sent under "hotkey".
    QCOMPARE(awaitTask(indicator.updateVolume({0.25})), true);

    // callsTo without a method returns every call on the channel in order, so index 0 is setHotkey
    // and index 1 is updateVolume.
    const auto calls = host.callsTo(indicatorChannel);
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls[0].arguments.toMap(), QVariantMap({{"hotkey", "option+space"}}));
    QCOMPARE(calls[1].arguments.toMap(), QVariantMap({{"levels", QVariantList{0.25}}}));
    QVERIFY(log.contains(QStringLiteral("FloatingIndicator hotkey set to: option+space")));
}

void TestIndicatorAndMenu::platformErrorsGiveFalse_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("message");
    // Whether the PlatformException is logged as a warning.
    QTest::addColumn<bool>("logged");
    QTest::newRow("show fails") << "showTopCenter"
                                << "no screen" << true;
    QTest::newRow("hide fails") << "hide"
                                << "gone" << true;
    QTest::newRow("hotkey fails") << "setHotkey"
                                  << "bad" << true;
    // Levels that arrive after the panel has been hidden are an expected race: the call still
    // gives false but logs no warning.
    QTest::newRow("levels after hide") << "updateVolume"
                                       << "Indicator is not visible" << false;
    QTest::newRow("levels fail otherwise") << "updateVolume"
                                           << "broken" << true;
}

void TestIndicatorAndMenu::platformErrorsGiveFalse()
{
    QFETCH(QString, method);
    QFETCH(QString, message);
    QFETCH(bool, logged);
    LogCapture log;
    FakeHost host(ChannelMessenger::instance());
    // Show is scripted to succeed so the other methods run on a visible indicator. In the show
    // row, the fail call below replaces this answer.
    host.answer(indicatorChannel, QStringLiteral("showTopCenter"), true);
    host.fail(indicatorChannel, method, QStringLiteral("ERR"), message);
    FloatingIndicatorMacOS indicator(ChannelMessenger::instance());
    // Every method except show runs after a successful show, so a failed hide starts from a
    // visible indicator.
    if (method != QLatin1String("showTopCenter"))
        QVERIFY(awaitTask(indicator.showTopCenter()));

    // Starting at true makes the comparison below show that the call itself gave false.
    bool result = true;
    if (method == QLatin1String("showTopCenter"))
        result = awaitTask(indicator.showTopCenter());
    else if (method == QLatin1String("hide"))
        result = awaitTask(indicator.hide());
    else if (method == QLatin1String("setHotkey"))
        result = awaitTask(indicator.setHotkey(QStringLiteral("ctrl+d")));
    else
        result = awaitTask(indicator.updateVolume({0.5}));

    QCOMPARE(result, false);
    // The warning carries the PlatformException's code and message, here ERR and the row's
    // message.
    QCOMPARE(log.contains(QStringLiteral("PlatformException(ERR, ") + message + QLatin1Char(')'),
                          LogLevel::warning),
             logged);
    // A failed show, and even a failed hide, leave the indicator counted as not visible.
    if (method == QLatin1String("hide") || method == QLatin1String("showTopCenter"))
        QVERIFY(!indicator.isVisible());
}

void TestIndicatorAndMenu::aMissingHostReachesTheCaller()
{
    // With no handler the error is not turned into false. It reaches the caller, unlike the
    // PlatformException cases above.
    FakeHost host(ChannelMessenger::instance()); // nothing scripted: no handler
    FloatingIndicatorMacOS indicator(ChannelMessenger::instance());

    QVERIFY(errorOf(indicator.showTopCenter()).contains(QStringLiteral("MissingPluginException")));
    QVERIFY(errorOf(indicator.updateVolume({0.1})).contains(QStringLiteral("MissingPluginException")));
    QVERIFY(!indicator.isVisible());
}

void TestIndicatorAndMenu::clicksArriveOnceAndNotAfterDispose()
{
    LogCapture log;
    FakeHost host(ChannelMessenger::instance());
    host.provideStream(events);
    FloatingIndicatorMacOS indicator(ChannelMessenger::instance());
    // clicked is declared on the FloatingIndicator base.
    QSignalSpy clicks(&indicator, &FloatingIndicator::clicked);
    // The subscription is made asynchronously after construction, so it is polled.
    QTRY_VERIFY(host.isListening(events)); // subscribed at construction

    // An escape press is logged but is not a click, and an unknown string and a map are ignored.
    // Only the bare string panel_clicked emits clicked.
    QVERIFY(host.emitEvent(events, QStringLiteral("escape_pressed")));
    QVERIFY(host.emitEvent(events, QStringLiteral("something_new")));
    QVERIFY(host.emitEvent(events, QVariantMap{{"panel_clicked", true}}));
    QVERIFY(host.emitEvent(events, QStringLiteral("panel_clicked")));
    QTRY_COMPARE(clicks.count(), 1);
    // The short wait shows that no second click follows the first.
    QTest::qWait(20);
    QCOMPARE(clicks.count(), 1);
    QVERIFY(log.contains(QStringLiteral("escape pressed")));

    // dispose is called without waiting, and the cancel reaches the host later, so the count is
    // polled.
    indicator.dispose();
    QTRY_COMPARE(host.cancelCount(events), 1);
    // Any event sent after dispose must not emit clicked.
    host.emitEvent(events, QStringLiteral("panel_clicked"));
    QTest::qWait(20);
    QCOMPARE(clicks.count(), 1);
}

void TestIndicatorAndMenu::providerListensAtOnceAndTearsDown()
{
    FakeHost host(ChannelMessenger::instance());
    host.provideStream(events);
    {
        Registry registry;
        // Reading the provider creates the indicator, and it starts listening without any further
        // call.
        const std::shared_ptr<FloatingIndicator> indicator = registry.read(floatingIndicatorProvider);
        QVERIFY(indicator);
        QVERIFY(dynamic_cast<FloatingIndicatorMacOS *>(indicator.get()));
        QTRY_VERIFY(host.isListening(events));
        QCOMPARE(host.cancelCount(events), 0);
    }
    // Destroying the registry at the end of the block cancels the subscription exactly once.
    QTRY_COMPARE(host.cancelCount(events), 1);
}

void TestIndicatorAndMenu::providerTalksToTheMessengerItIsGiven()
{
    // Both hosts could answer; only the overriding messenger's may be asked.
    FakeHost processHost(ChannelMessenger::instance());
    processHost.provideStream(events);
    // The process host would answer false, so the true result below shows that the overriding
    // messenger's host was asked.
    processHost.answer(indicatorChannel, QStringLiteral("showTopCenter"), false);
    ChannelMessenger messenger;
    FakeHost host(messenger);
    host.provideStream(events);
    host.answer(indicatorChannel, QStringLiteral("showTopCenter"), true);
    // Overrides the messenger provider with the local messenger, which the indicator provider must
    // use for both its stream and its calls.
    Registry registry{std::vector<Override>{overrideWithValue(channelMessengerProvider, &messenger)}};

    const std::shared_ptr<FloatingIndicator> indicator = registry.read(floatingIndicatorProvider);
    QTRY_VERIFY(host.isListening(events));
    QCOMPARE(awaitTask(indicator->showTopCenter()), true);

    QCOMPARE(host.callsTo(indicatorChannel, QStringLiteral("showTopCenter")).size(), 1);
    QCOMPARE(processHost.listenCount(events), 0);
    // Neither a subscription nor any call reached the process-wide host.
    QVERIFY(processHost.calls().isEmpty());
}

void TestIndicatorAndMenu::everyMenuCommandReachesItsCallback_data()
{
    QTest::addColumn<QString>("method");
    // One row for each command the host can call back on the menu channel, eight in all, each
    // named after its method.
    for (const char *method : {"onStartRecording", "onLiveRecording", "onStopRecording", "onOpenSettings",
                               "onCheckForUpdates", "onOpenAbout", "onTranscribeFile", "onRequestQuit"})
        QTest::newRow(method) << QString::fromLatin1(method);
}

void TestIndicatorAndMenu::everyMenuCommandReachesItsCallback()
{
    QFETCH(QString, method);
    FakeHost host(ChannelMessenger::instance());
    MenuBarManagerMacOS manager(ChannelMessenger::instance());
    QStringList called;
    // recordingMenuCallbacks fills called with the names of the callbacks that run. The comparison
    // below allows exactly one entry: the command's own name.
    MenuBarManager::Callbacks callbacks = recordingMenuCallbacks(called);
    manager.setCallbacks(std::move(callbacks));

    // Here the host is the caller: callApp sends the command to the app's handler on the menu
    // channel.
    const QVariant reply = awaitTask(host.callApp(menuBar, method));

    // Commands are answered with no value.
    QVERIFY(!reply.isValid());
    QCOMPARE(called, QStringList{method});
}

void TestIndicatorAndMenu::menuUpdatesSurviveHostFailures()
{
    LogCapture log;
    FakeHost host(ChannelMessenger::instance());
    // updateStatus fails on the host, yet the call below must still complete, with only a warning
    // logged.
    host.fail(menuBar, QStringLiteral("updateStatus"), QStringLiteral("ERR"), QStringLiteral("tray gone"));
    host.answer(menuBar, QStringLiteral("updateModelLoaded"), QVariant());
    MenuBarManagerMacOS manager(ChannelMessenger::instance());

    // Both updates are awaited without a try block, so neither one may fail its task.
    awaitTask(manager.updateStatus(QStringLiteral("recording")));
    awaitTask(manager.updateModelLoaded(false, std::nullopt));

    QVERIFY(log.contains(QStringLiteral("PlatformException(ERR, tray gone)"), LogLevel::warning));
    const auto model = host.callsTo(menuBar, QStringLiteral("updateModelLoaded"));
    QCOMPARE(model.size(), 1);
    QCOMPARE(model[0].arguments.toMap(), QVariantMap({{"loaded", false}})); // no name: absent, not empty
}

// Unlike the hotkey tests, this one runs under a full application object.
QTEST_MAIN(TestIndicatorAndMenu)
#include "tst_indicator_and_menu.moc"
