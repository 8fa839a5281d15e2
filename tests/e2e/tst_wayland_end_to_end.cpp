// The application on a Wayland desktop, end to end: the harness's headless
// sway, a text field of another application on Wayland, and Quillet itself on
// the Wayland platform with a private session bus on which the test plays the
// desktop's GlobalShortcuts portal and notification server. The dictation is
// started and stopped by the portal's shortcut or by `quillet toggle`, the
// route that works on every compositor. There is no RemoteDesktop portal, so
// the text must come through the next method: wtype types it into the field;
// without wtype it is on the Wayland clipboard and a notification says so.

#include "support/application_process.h"
#include "support/session_bus_doubles.h"

#include <QtTest>

namespace {

const QString hotkey = QStringLiteral("ctrl+alt+d");

QString swaySocket()
{
    return qEnvironmentVariable("QUILLET_TEST_SWAYSOCK");
}

bool swaymsg(const QString &command)
{
    return runProgram(QStringLiteral("swaymsg"), {QStringLiteral("-s"), swaySocket(), command});
}

} // namespace

class TestWaylandEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void dictation_data();
    void dictation();

private:
    // What makes a process a client of the test's Wayland session and bus;
    // `base` is what it adds to.
    QProcessEnvironment
    waylandEnvironment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;
    // Presses the portal's shortcut (or runs `quillet toggle`), speaks, and
    // presses (runs) it again.
    bool dictate(ApplicationProcess &app, bool byCommand);
    // `quillet toggle` on the test's bus; true when it exited 0.
    bool toggle() const;

    QTemporaryDir m_folder;
    QString m_speech;
    PrivateSessionBus m_bus;
    NotificationServerDouble m_notifications;
    GlobalShortcutsPortalDouble m_portal;
};

void TestWaylandEndToEnd::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("QUILLET_TEST_WAYLAND_DISPLAY"))
        QSKIP(
            "no headless Wayland compositor: install sway (tools/setup/deps.sh) and run through the harness");
    m_speech = m_folder.filePath(QStringLiteral("speech.wav"));
    QString error;
    QVERIFY2(runProgram(QStringLiteral("espeak-ng"),
                        {QStringLiteral("-w"), m_speech, QStringLiteral("Please write this down.")}, &error),
             qPrintable(error));
    QVERIFY(m_bus.start());
    QVERIFY(m_notifications.registerOn(m_bus.connection()));
    QVERIFY(m_portal.registerOn(m_bus.connection()));
}

QProcessEnvironment TestWaylandEndToEnd::waylandEnvironment(QProcessEnvironment environment) const
{
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"),
                       qEnvironmentVariable("QUILLET_TEST_WAYLAND_DISPLAY"));
    // No GPU here: Qt draws into shared memory.
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
    return environment;
}

void TestWaylandEndToEnd::dictation_data()
{
    QTest::addColumn<bool>("withWtype");
    QTest::addColumn<bool>("byCommand");
    QTest::newRow("wlroots: the portal's shortcut, typed through wtype") << true << false;
    QTest::newRow("wlroots: quillet toggle, typed through wtype") << true << true;
    QTest::newRow("no wtype: quillet toggle, clipboard and a notification") << false << true;
}

bool TestWaylandEndToEnd::toggle() const
{
    QProcess command;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
    command.setProcessEnvironment(environment);
    command.start(QStringLiteral(QUILLET_BINARY), {QStringLiteral("toggle")});
    return command.waitForFinished(30000) && command.exitStatus() == QProcess::NormalExit &&
           command.exitCode() == 0;
}

bool TestWaylandEndToEnd::dictate(ApplicationProcess &app, bool byCommand)
{
    const int before = int(app.trayStatuses().count(QStringLiteral("recording")));
    if (byCommand) {
        if (!toggle())
            return false;
    } else {
        m_portal.press();
    }
    if (!QTest::qWaitFor([&] { return app.trayStatuses().count(QStringLiteral("recording")) > before; },
                         20000))
        return false;
    if (!runProgram(QStringLiteral("paplay"),
                    {QStringLiteral("--device=") + qEnvironmentVariable("QUILLET_TEST_SINK"), m_speech}))
        return false;
    QTest::qWait(300);
    if (byCommand)
        return toggle();
    m_portal.press();
    return true;
}

void TestWaylandEndToEnd::dictation()
{
    QFETCH(bool, withWtype);
    QFETCH(bool, byCommand);
    // Only these are set over the application's own environment (its home).
    QProcessEnvironment environment = waylandEnvironment(QProcessEnvironment());
    if (!withWtype) {
        // A PATH with the clipboard tool and without wtype.
        const QString tools = m_folder.filePath(QStringLiteral("tools"));
        QDir().mkpath(tools);
        // (wl-copy runs cat to take the text.)
        for (const QString &tool : {QStringLiteral("wl-copy"), QStringLiteral("cat")})
            QFile::link(QStandardPaths::findExecutable(tool), tools + QLatin1Char('/') + tool);
        environment.insert(QStringLiteral("PATH"), tools);
    }
    ApplicationProcess app(QStringLiteral(QUILLET_BINARY), hotkey);
    app.setEnvironment(environment);
    QVERIFY(app.start(qEnvironmentVariable("QUILLET_TEST_MODELS") + QStringLiteral("/ggml-test-chain.bin")));
    // Ready once the model is loaded and the portal bound the hotkey.
    QVERIFY2(app.waitUntilReady(90000), qPrintable(app.log().right(3000)));
    QVERIFY(m_portal.hasSession());
    QCOMPARE(m_portal.triggers().last(), QStringLiteral("CTRL+ALT+d"));

    TextTarget target(QStringLiteral(PASTE_TARGET));
    QVERIFY(!target.start(waylandEnvironment()).isEmpty());
    QVERIFY(swaymsg(QStringLiteral("[title=\"Quillet paste target\"] focus")));
    QVERIFY(QTest::qWaitFor([&] { return target.has("FOCUSED"); }, 10000));

    const int notificationsBefore = int(m_notifications.summaries().size());
    QVERIFY2(dictate(app, byCommand), qPrintable(app.log().right(3000)));
    // Without a RemoteDesktop portal the next method is used, and the log says which.
    QVERIFY2(QTest::qWaitFor([&] { return app.logged(QStringLiteral("Text insertion method: ")); }, 60000),
             qPrintable(app.log().right(3000)));
    QVERIFY2(app.logged(QStringLiteral("RemoteDesktop portal not used: ")),
             qPrintable(app.log().right(3000)));
    if (withWtype) {
        QVERIFY2(QTest::qWaitFor([&] { return target.has("TEXT:hello world"); }, 20000),
                 qPrintable(QString::fromUtf8(target.output()) + app.log().right(3000)));
        QVERIFY(app.logged(QStringLiteral("Text insertion method: typed through wtype")));
        QCOMPARE(m_notifications.summaries().size(), notificationsBefore);
    } else {
        QVERIFY2(app.logged(QStringLiteral("Text insertion method: copied to the clipboard")),
                 qPrintable(app.log().right(3000)));
        QVERIFY2(app.logged(QStringLiteral("wtype not used: wtype is not installed")),
                 qPrintable(app.log().right(3000)));
        QProcess paste;
        paste.setProcessEnvironment(waylandEnvironment());
        paste.start(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")});
        QVERIFY(paste.waitForFinished(10000));
        // With the space that keeps the next dictation apart, as a paste would have it.
        QCOMPARE(QString::fromUtf8(paste.readAllStandardOutput()), QStringLiteral("hello world "));
        QTRY_COMPARE(m_notifications.summaries().size(), notificationsBefore + 1);
        QCOMPARE(m_notifications.summaries().last(), QStringLiteral("Text copied \u2014 press Ctrl+V"));
        QCOMPARE(target.textChanges(), 0);
    }
    // Saved whatever the method.
    QCOMPARE(app.files(QStringLiteral("Quillet/Transcriptions/Live"), QStringLiteral("*.txt")).size(), 1);
}

QTEST_MAIN(TestWaylandEndToEnd)
#include "tst_wayland_end_to_end.moc"
