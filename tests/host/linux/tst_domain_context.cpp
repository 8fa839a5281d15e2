// The domain suggestion on a real X server: a stand-in application window with
// a known WM_CLASS is activated, and the application's DomainContextService
// asks the Linux host over "quillet/domain_context" which domain suits it.

#include "host/linux/frontmost_window.h"
#include "host/linux/linux_host.h"
#include "platform/macos/domain_context_service_macos.h"
#include "support/await_task.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

struct AppWindow {
    std::unique_ptr<QProcess> process;
    quint32 window = 0;
};

} // namespace

class TestDomainContext : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void activeWindowIsDescribed();
    void suggestion_data();
    void suggestion();
    void noActiveWindowNoSuggestion();
    void noXServerNoSuggestion();

private:
    // Starts the stand-in (under another program name when given) and makes
    // its window the active one; its window id, 0 when that failed.
    quint32 open(const QString &instance, const QString &wmClass, const QString &title,
                 const QString &programName = QString(), const QString &clientMachine = QString());

    QTemporaryDir m_programs;
    ChannelMessenger m_messenger;
    LinuxHost m_host;
    std::vector<AppWindow> m_windows;
};

void TestDomainContext::initTestCase()
{
    QVERIFY2(!qgetenv("DISPLAY").isEmpty(), "runs on the harness's X server");
    m_host.install(m_messenger);
}

void TestDomainContext::cleanup()
{
    for (AppWindow &app : m_windows) {
        app.process->kill();
        app.process->waitForFinished();
    }
    m_windows.clear();
}

quint32 TestDomainContext::open(const QString &instance, const QString &wmClass, const QString &title,
                                const QString &programName, const QString &clientMachine)
{
    QString program = QStringLiteral(X11_APP_WINDOW);
    if (!programName.isEmpty()) {
        const QString copy = m_programs.filePath(programName);
        // QFile::copy does not overwrite, so an existing copy is reused as it is; a failed copy
        // makes open return 0.
        if (!QFile::exists(copy) && !QFile::copy(program, copy))
            return 0;
        // The copy takes the original's permissions so it can still be executed.
        QFile::setPermissions(copy, QFile::permissions(program));
        program = copy;
    }
    AppWindow app{std::make_unique<QProcess>(), 0};
    QStringList arguments{instance, wmClass, title};
    if (!clientMachine.isEmpty())
        arguments.append(clientMachine);
    app.process->start(program, arguments);
    const bool started = app.process->waitForStarted() && app.process->waitForReadyRead(10000);
    app.window = app.process->readLine().trimmed().toUInt();
    const quint32 window = app.window;
    m_windows.push_back(std::move(app));
    if (!started || window == 0)
        return 0;

    // The window manager activates it once it manages it: ask until it has.
    const bool active = QTest::qWaitFor(
        [window] {
            // qWaitFor calls this lambda repeatedly for up to 10000 ms. Activation is asked for
            // again on each try because the window manager may ignore the request until it manages
            // the window.
            QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("windowactivate"), QString::number(window)});
            const auto front = FrontmostWindow::query();
            return front && front->window == window;
        },
        10000);
    return active ? window : 0;
}

void TestDomainContext::activeWindowIsDescribed()
{
    // The non-ASCII characters check that the title comes back unchanged.
    const QString title = QStringLiteral("Überblick – notes.txt");
    const quint32 window = open(QStringLiteral("probe"), QStringLiteral("QuilletProbe"), title);
    QVERIFY(window);

    const auto front = FrontmostWindow::query();

    QVERIFY(front);
    QCOMPARE(front->window, window);
    QCOMPARE(front->wmInstance, QStringLiteral("probe"));
    QCOMPARE(front->wmClass, QStringLiteral("QuilletProbe"));
    QCOMPARE(front->title, title);
    // The window just opened is the last entry pushed, so its process id is the pid expected.
    QCOMPARE(front->pid, std::optional<qint64>(m_windows.back().process->processId()));
    QCOMPARE(front->executable, QStringLiteral("x11_app_window"));
}

void TestDomainContext::suggestion_data()
{
    QTest::addColumn<QString>("instance");
    QTest::addColumn<QString>("wmClass");
    QTest::addColumn<QString>("programName");
    QTest::addColumn<QString>("clientMachine");
    QTest::addColumn<QVariantMap>("expected");

    // In each expected map, appName follows WM_CLASS and bundleId follows the executable's name. A
    // row without suggestedDomain expects no domain.
    QTest::newRow("editor by WM_CLASS")
        << "code"
        << "Code"
        << ""
        << ""
        << QVariantMap{{"appName", "Code"}, {"bundleId", "x11_app_window"}, {"suggestedDomain", "software"}};
    QTest::newRow("class in other letter case")
        << "FreeCAD"
        << "FreeCAD"
        << ""
        << ""
        << QVariantMap{
               {"appName", "FreeCAD"}, {"bundleId", "x11_app_window"}, {"suggestedDomain", "engineering"}};
    QTest::newRow("family of IDEs") << "jetbrains-pycharm"
                                    << "jetbrains-pycharm"
                                    << ""
                                    << ""
                                    << QVariantMap{{"appName", "jetbrains-pycharm"},
                                                   {"bundleId", "x11_app_window"},
                                                   {"suggestedDomain", "software"}};
    // The WM_CLASS is unknown here, so the engineering domain can only come from the executable's
    // name, kicad.
    QTest::newRow("by the program behind the window")
        << "probe"
        << "QuilletProbe"
        << "kicad"
        << ""
        << QVariantMap{
               {"appName", "QuilletProbe"}, {"bundleId", "kicad"}, {"suggestedDomain", "engineering"}};
    // The pid is not tied to a local executable when a foreign client machine is named, so neither
    // bundleId nor a domain is expected, only the class.
    QTest::newRow("another machine's process id means nothing here")
        << "probe"
        << "QuilletProbe"
        << "kicad"
        << "elsewhere.invalid" << QVariantMap{{"appName", "QuilletProbe"}};
    QTest::newRow("unknown application: a name, no domain")
        << "probe"
        << "QuilletProbe"
        << ""
        << "" << QVariantMap{{"appName", "QuilletProbe"}, {"bundleId", "x11_app_window"}};
}

void TestDomainContext::suggestion()
{
    QFETCH(QString, instance);
    QFETCH(QString, wmClass);
    QFETCH(QString, programName);
    QFETCH(QString, clientMachine);
    QFETCH(QVariantMap, expected);
    QVERIFY(open(instance, wmClass, QStringLiteral("A window"), programName, clientMachine));

    // The raw reply map on the channel is checked first, then the same answer through the typed
    // service.
    const QVariant reply =
        awaitTask(m_messenger.invokeHostMethod(QString::fromLatin1(DomainContextServiceMacOS::channelName),
                                               QStringLiteral("getCurrentDomainSuggestion")));
    QCOMPARE(reply.toMap(), expected);

    DomainContextServiceMacOS service(m_messenger);
    const auto suggestion = awaitTask(service.getCurrentDomainSuggestion());
    QVERIFY(suggestion);
    QCOMPARE(suggestion->appName, std::optional<QString>(expected.value("appName").toString()));
    // Both a missing suggestedDomain and an absent map key turn into an empty string, so rows
    // without a domain compare equal.
    QCOMPARE(suggestion->suggestedDomain.value_or(QString()), expected.value("suggestedDomain").toString());
}

void TestDomainContext::noActiveWindowNoSuggestion()
{
    QVERIFY(open(QStringLiteral("code"), QStringLiteral("Code"), QStringLiteral("Closing soon")));
    // Cleanup is called here, mid-test, to remove the only window.
    cleanup(); // the only window goes away: nothing is active any more

    // The window manager may take a moment to clear the active window after the kill.
    QVERIFY(QTest::qWaitFor([] { return !FrontmostWindow::query(); }, 10000));
    DomainContextServiceMacOS service(m_messenger);
    QCOMPARE(awaitTask(service.getCurrentDomainSuggestion()), std::optional<DomainSuggestion>());
}

void TestDomainContext::noXServerNoSuggestion()
{
    // A display with no server behind it gives no window rather than an error.
    QVERIFY(!FrontmostWindow::query(":4077")); // no such server

    // On Wayland without Xwayland, or on a console, there is no DISPLAY at all.
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    DomainContextServiceMacOS service(m_messenger);
    const auto suggestion = awaitTask(service.getCurrentDomainSuggestion());
    // DISPLAY is restored before the comparison, so a failing QCOMPARE, which returns early, does
    // not leave later tests without it.
    qputenv("DISPLAY", display);
    QCOMPARE(suggestion, std::optional<DomainSuggestion>());
}

QTEST_GUILESS_MAIN(TestDomainContext)
#include "tst_domain_context.moc"
