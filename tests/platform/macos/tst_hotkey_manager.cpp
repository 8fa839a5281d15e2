// The hotkey manager over a scripted host: what is sent, what each failure
// becomes, which presses reach the callback, and that a failed registration
// leaves no hotkey behind.

#include "core/hotkey/hotkey_providers.h"
#include "platform/macos/hotkey_manager_macos.h"
#include "support/await_task.h"
#include "support/fake_host.h"
#include "support/log_capture.h"

#include <QtTest>

namespace {

// Method calls such as registerHotkey and unregisterHotkey go over this channel, while presses
// arrive on the separate event stream below.
const QString hotkeyChannel = QStringLiteral("com.quillet.macos/hotkey");
const QString events = QStringLiteral("com.quillet.macos/hotkey_events");

// Builds the event map that the manager treats as a press: type "hotkey_pressed" plus the hotkey
// text, passed exactly as given.
QVariantMap press(const QString &hotkey)
{
    return {{QStringLiteral("type"), QStringLiteral("hotkey_pressed")}, {QStringLiteral("hotkey"), hotkey}};
}

} // namespace

class TestHotkeyManager : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void registrationFailures_data();
    void registrationFailures();
    void registersTheTextUnchangedAndFiresOnItsPresses();
    void reRegisteringUnregistersFirst();
    void failedRegistrationLeavesNoHotkey();
    void unregister_data();
    void unregister();
    void disposeStopsListening();
    void providerBuildsTheChannelManager();

private:
    // The host holds a reference to this messenger, so the messenger is created first and
    // destroyed last, as init and cleanup do.
    std::unique_ptr<ChannelMessenger> m_messenger;
    std::unique_ptr<FakeHost> m_host;
};

// Qt runs init before every test function, so each one starts with a fresh messenger and host that
// offer the event stream and answer true to both calls. Tests change these answers before they
// build a manager.
void TestHotkeyManager::init()
{
    m_messenger = std::make_unique<ChannelMessenger>();
    m_host = std::make_unique<FakeHost>(*m_messenger);
    m_host->provideStream(events);
    m_host->answer(hotkeyChannel, QStringLiteral("registerHotkey"), true);
    m_host->answer(hotkeyChannel, QStringLiteral("unregisterHotkey"), true);
}

void TestHotkeyManager::cleanup()
{
    // The host goes before the messenger it refers to.
    m_host.reset();
    m_messenger.reset();
}

void TestHotkeyManager::registrationFailures_data()
{
    QTest::addColumn<QString>("hotkey");
    QTest::addColumn<QString>("code"); // empty: the host answers `reply`
    QTest::addColumn<QVariant>("reply");
    QTest::addColumn<QString>("error");
    // False marks inputs that the manager rejects itself, before any registerHotkey call reaches
    // the host.
    QTest::addColumn<bool>("reachesHost");
    // Every failure comes back wrapped in this outer message, with the inner cause filled in for
    // %1.
    const QString wrapped =
        QStringLiteral("HotkeyException: Failed to register hotkey (caused by: HotkeyException: %1)");
    QTest::newRow("empty") << ""
                           << "" << QVariant(true) << wrapped.arg("Hotkey cannot be empty") << false;
    // A key with no modifier fails the modifier-and-key rule.
    QTest::newRow("space alone") << "space"
                                 << "" << QVariant(true)
                                 << wrapped.arg("Hotkey must include at least one modifier and a key")
                                 << false;
    QTest::newRow("invalid modifier")
        << "hyper+k"
        << "" << QVariant(true) << wrapped.arg("Invalid modifier: hyper") << false;
    // A trailing plus leaves the key part empty.
    QTest::newRow("no key") << "option+"
                            << "" << QVariant(true) << wrapped.arg("Hotkey must specify a key") << false;
    QTest::newRow("host says false") << "option+space"
                                     << "" << QVariant(false)
                                     << wrapped.arg("Failed to register hotkey: option+space") << true;
    // An invalid QVariant, meaning the host sent no value, is treated exactly like false.
    QTest::newRow("host says nothing")
        << "option+space"
        << "" << QVariant() << wrapped.arg("Failed to register hotkey: option+space") << true;
    // A host error keeps its code and its message: the "taken" passed to fail shows up both in the
    // outer text and in the PlatformException cause.
    QTest::newRow("host error") << "option+space"
                                << "HOTKEY_IN_USE" << QVariant()
                                << "HotkeyException: Failed to register hotkey: taken (caused by: "
                                   "PlatformException(HOTKEY_IN_USE, taken))"
                                << true;
}

void TestHotkeyManager::registrationFailures()
{
    QFETCH(QString, hotkey);
    QFETCH(QString, code);
    QFETCH(QVariant, reply);
    QFETCH(QString, error);
    QFETCH(bool, reachesHost);
    // An empty code means the host answers with the row's reply; otherwise the host fails the call
    // with that code. Either one replaces the default true from init before the manager exists.
    if (code.isEmpty())
        m_host->answer(hotkeyChannel, QStringLiteral("registerHotkey"), reply);
    else
        m_host->fail(hotkeyChannel, QStringLiteral("registerHotkey"), code, QStringLiteral("taken"));
    HotkeyManagerMacOS manager(*m_messenger);
    QCOMPARE(errorOf(manager.registerHotkey(hotkey, [] {})), error);
    // No failure, whether it comes from validation or from the host, leaves a hotkey recorded.
    QCOMPARE(manager.registeredHotkey(), std::nullopt);
    // Validation failures must stop before the channel: zero calls for the first four rows and one
    // call for the three host rows.
    QCOMPARE(m_host->callsTo(hotkeyChannel, QStringLiteral("registerHotkey")).size(), reachesHost ? 1 : 0);
}

void TestHotkeyManager::registersTheTextUnchangedAndFiresOnItsPresses()
{
    LogCapture log;
    HotkeyManagerMacOS manager(*m_messenger);
    int presses = 0;
    // The mixed case matters: the text must be sent and stored exactly as given, not normalised.
    QVERIFY(awaitTask(manager.registerHotkey(QStringLiteral("OPTION+SPACE"), [&] { ++presses; })));
    QVERIFY(manager.isListening());
    QCOMPARE(manager.registeredHotkey(), QStringLiteral("OPTION+SPACE"));
    const auto calls = m_host->callsTo(hotkeyChannel, QStringLiteral("registerHotkey"));
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().arguments,
             QVariant(QVariantMap{{QStringLiteral("hotkey"), QStringLiteral("OPTION+SPACE")}}));
    QVERIFY(log.contains(QStringLiteral("Hotkey registered successfully: OPTION+SPACE")));

    // Of these four events only the last is a press of the registered hotkey. A differently cased
    // name, a bare string and a released type are all ignored.
    m_host->emitEvent(events, press(QStringLiteral("option+space"))); // other case: another hotkey
    m_host->emitEvent(events, QStringLiteral("hotkey_pressed"));      // not a map
    m_host->emitEvent(events, QVariantMap{{QStringLiteral("type"), QStringLiteral("hotkey_released")},
                                          {QStringLiteral("hotkey"), QStringLiteral("OPTION+SPACE")}});
    m_host->emitEvent(events, press(QStringLiteral("OPTION+SPACE")));
    // Events are delivered asynchronously, so the count is polled; the short wait afterwards shows
    // that no second call follows.
    QTRY_COMPARE(presses, 1);
    QTest::qWait(50);
    QCOMPARE(presses, 1);
    // Both events typed hotkey_pressed are logged, including the one whose name does not match,
    // yet only the matching one reaches the callback.
    QCOMPARE(log.count(QStringLiteral("Hotkey pressed: ")), 2);
    // Registering subscribes to the event stream exactly once.
    QCOMPARE(m_host->listenCount(events), 1);
}

void TestHotkeyManager::reRegisteringUnregistersFirst()
{
    HotkeyManagerMacOS manager(*m_messenger);
    int first = 0;
    int second = 0;
    QVERIFY(awaitTask(manager.registerHotkey(QStringLiteral("option+space"), [&] { ++first; })));
    // Only the calls made by the second registration remain to be checked.
    m_host->clearCalls();
    QVERIFY(awaitTask(manager.registerHotkey(QStringLiteral("option+space"), [&] { ++second; })));
    QStringList methods;
    for (const auto &call : m_host->calls())
        methods.append(call.method);
    // A second registration first drops the held hotkey and only then registers the new one.
    QCOMPARE(methods, (QStringList{QStringLiteral("unregisterHotkey"), QStringLiteral("registerHotkey")}));
    QCOMPARE(m_host->listenCount(events), 1); // one subscription for the manager's life
    m_host->emitEvent(events, press(QStringLiteral("option+space")));
    QTRY_COMPARE(second, 1);
    // The new callback replaces the old one, and the first is never called again.
    QCOMPARE(first, 0);
}

void TestHotkeyManager::failedRegistrationLeavesNoHotkey()
{
    HotkeyManagerMacOS manager(*m_messenger);
    int presses = 0;
    QVERIFY(awaitTask(manager.registerHotkey(QStringLiteral("option+space"), [&] { ++presses; })));
    // The host cannot even drop the old one: the manager still holds none afterwards.
    m_host->answer(hotkeyChannel, QStringLiteral("unregisterHotkey"), false);
    // "hyper+k" fails validation. After this refused replacement registeredHotkey is empty, and a
    // press of the earlier hotkey no longer reaches its callback.
    QVERIFY(errorOf(manager.registerHotkey(QStringLiteral("hyper+k"), [] {
            })).startsWith(QStringLiteral("HotkeyException: Failed to register hotkey (caused by")));
    QCOMPARE(manager.registeredHotkey(), std::nullopt);
    m_host->emitEvent(events, press(QStringLiteral("option+space")));
    QTest::qWait(50);
    QCOMPARE(presses, 0);
}

void TestHotkeyManager::unregister_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QVariant>("reply");
    QTest::addColumn<QString>("outcome"); // "true", "false" or the error
    // Whether a hotkey is still held after the unregister call.
    QTest::addColumn<bool>("stillRegistered");
    QTest::newRow("done") << "" << QVariant(true) << "true" << false;
    // A refusal from the host keeps the hotkey recorded, and so does no answer at all.
    QTest::newRow("host says false") << "" << QVariant(false) << "false" << true;
    QTest::newRow("host says nothing") << "" << QVariant() << "false" << true;
    // Only a host error is thrown; false and no answer come back as a plain false result.
    QTest::newRow("host error") << "BUSY" << QVariant()
                                << "HotkeyException: Failed to unregister hotkey: busy (caused by: "
                                   "PlatformException(BUSY, busy))"
                                << true;
}

void TestHotkeyManager::unregister()
{
    QFETCH(QString, code);
    QFETCH(QVariant, reply);
    QFETCH(QString, outcome);
    QFETCH(bool, stillRegistered);
    HotkeyManagerMacOS manager(*m_messenger);
    // Registration succeeds on the default answers from init, before the unregister answer is
    // changed.
    QVERIFY(awaitTask(manager.registerHotkey(QStringLiteral("cmd+shift+d"), [] {})));
    if (code.isEmpty())
        m_host->answer(hotkeyChannel, QStringLiteral("unregisterHotkey"), reply);
    else
        m_host->fail(hotkeyChannel, QStringLiteral("unregisterHotkey"), code, QStringLiteral("busy"));
    QString result;
    // A failed task surfaces from awaitTask as a thrown AppException, and its text is compared
    // with the outcome column.
    try {
        result = awaitTask(manager.unregisterHotkey(QStringLiteral("cmd+shift+d"))) ? QStringLiteral("true")
                                                                                    : QStringLiteral("false");
    } catch (const AppException &error) {
        result = error.toString();
    }
    QCOMPARE(result, outcome);
    // Only the "done" row clears the held hotkey.
    QCOMPARE(manager.registeredHotkey().has_value(), stillRegistered);
}

void TestHotkeyManager::disposeStopsListening()
{
    HotkeyManagerMacOS manager(*m_messenger);
    int presses = 0;
    QVERIFY(awaitTask(manager.registerHotkey(QStringLiteral("ctrl+f5"), [&] { ++presses; })));
    // dispose unregisters the held hotkey once and cancels the event subscription. The host sees
    // the cancel later, so that count is polled.
    awaitTask(manager.dispose());
    QVERIFY(!manager.isListening());
    QCOMPARE(manager.registeredHotkey(), std::nullopt);
    QCOMPARE(m_host->callsTo(hotkeyChannel, QStringLiteral("unregisterHotkey")).size(), 1);
    QTRY_COMPARE(m_host->cancelCount(events), 1);
    // emitEvent returns false once no subscriber is left, and the callback stays at zero.
    QVERIFY(!m_host->emitEvent(events, press(QStringLiteral("ctrl+f5"))));
    QCOMPARE(presses, 0);
}

void TestHotkeyManager::providerBuildsTheChannelManager()
{
    Registry registry;
    // The registry builds the platform manager on the first read and hands out that same shared
    // instance on later reads.
    const std::shared_ptr<HotkeyManager> manager = registry.read(hotkeyManagerProvider);
    QVERIFY(dynamic_cast<HotkeyManagerMacOS *>(manager.get()));
    QCOMPARE(registry.read(hotkeyManagerProvider), manager); // one for the registry's life
}

// Runs under a QCoreApplication, which gives an event loop with no GUI.
QTEST_GUILESS_MAIN(TestHotkeyManager)
#include "tst_hotkey_manager.moc"
