// The window services under X: whether the main window is on screen, as the
// dictation asks before showing its indicator (the host's answer for a real
// window shown, minimised, hidden, gone, and the application's reading of every
// reply); focusing the main window from the indicator; a settings window that
// cannot be created.

#include "app/quick_window_control.h"
#include "host/linux/main_window_host.h"
#include "platform/macos/main_window_macos.h"
#include "platform/macos/multi_window.h"
#include "platform/macos/window_manager_macos.h"
#include "support/await_task.h"
#include "support/fake_host.h"
#include "support/log_capture.h"

#include <QProcess>
#include <QQuickWindow>
#include <QtTest>

namespace {

const QString channel = QStringLiteral("com.quillet.macos/main_window");
const QString method = QStringLiteral("isVisibleToUser");

bool managedByTheWindowManager(WId window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window), QStringLiteral("WM_STATE")});
    return xprop.waitForFinished(5000) && xprop.readAllStandardOutput().contains("window state");
}

} // namespace

class TestWindowServices : public QObject {
    Q_OBJECT

private slots:
    void followsTheRealWindow();
    void readsTheHostsReply_data();
    void readsTheHostsReply();
    void focusBringsTheMainWindowBackFromMinimised();
    void focusWithoutAMainWindowIsLogged();
    void settingsWindowThatCannotBeCreated();
};

void TestWindowServices::followsTheRealWindow()
{
    ChannelMessenger messenger;
    MainWindowHost host;
    host.install(messenger);
    MainWindowMacOS mainWindow(messenger);

    QVERIFY(!awaitTask(mainWindow.isVisibleToUser())); // no window handed over yet

    auto *window = new QQuickWindow;
    window->resize(500, 165);
    host.setWindow(window);
    QVERIFY(!awaitTask(mainWindow.isVisibleToUser())); // created, never shown

    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(awaitTask(mainWindow.isVisibleToUser()));
    QVERIFY(managedByTheWindowManager(window->winId()));

    window->showMinimized();
    QTRY_VERIFY(window->visibility() == QWindow::Minimized);
    QVERIFY(!awaitTask(mainWindow.isVisibleToUser()));

    window->showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(awaitTask(mainWindow.isVisibleToUser()));

    window->hide();
    QVERIFY(!awaitTask(mainWindow.isVisibleToUser()));
    // Shown again only once the window manager has withdrawn it (its
    // WM_STATE gone): a map that comes while it still manages the window is
    // ignored, and the window would stay unmapped.
    QTRY_VERIFY(!managedByTheWindowManager(window->winId()));

    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(awaitTask(mainWindow.isVisibleToUser()));
    delete window;
    QVERIFY(!awaitTask(mainWindow.isVisibleToUser()));

    // A method the channel does not have is "no handler", not an answer.
    QCOMPARE(
        errorOf(messenger.invokeHostMethod(channel, QStringLiteral("isMinimized"))),
        QStringLiteral("MissingPluginException: No implementation found for method isMinimized on channel ") +
            channel);
}

void TestWindowServices::readsTheHostsReply_data()
{
    QTest::addColumn<QString>("errorCode"); // set: the host fails with it
    QTest::addColumn<QVariant>("reply");
    QTest::addColumn<bool>("scripted"); // false: no handler on the channel
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("logged");

    QTest::newRow("true") << QString() << QVariant(true) << true << true << false;
    QTest::newRow("false") << QString() << QVariant(false) << true << false << false;
    QTest::newRow("no value") << QString() << QVariant() << true << false << false;
    QTest::newRow("not a boolean") << QString() << QVariant(QStringLiteral("yes")) << true << false << false;
    QTest::newRow("host error") << QStringLiteral("error") << QVariant() << true << false << true;
    QTest::newRow("no handler") << QString() << QVariant() << false << false << true;
}

void TestWindowServices::readsTheHostsReply()
{
    QFETCH(QString, errorCode);
    QFETCH(QVariant, reply);
    QFETCH(bool, scripted);
    QFETCH(bool, visible);
    QFETCH(bool, logged);

    ChannelMessenger messenger;
    FakeHost host(messenger);
    if (!errorCode.isEmpty())
        host.fail(channel, method, errorCode, QStringLiteral("window server gone"));
    else if (scripted)
        host.answer(channel, method, reply);
    LogCapture log;

    QCOMPARE(awaitTask(MainWindowMacOS(messenger).isVisibleToUser()), visible);
    QCOMPARE(log.contains(QStringLiteral("Failed to check main window visibility"), LogLevel::warning),
             logged);
    if (scripted)
        QCOMPARE(host.callsTo(channel, method).size(), 1);
}

void TestWindowServices::focusBringsTheMainWindowBackFromMinimised()
{
    QQuickWindow window;
    window.resize(500, 165);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    MainWindowHost host;
    host.setWindow(&window);
    QuickWindowControl control(&window);
    WindowManagerMacOS manager(MultiWindow::instance(), &control);

    window.showMinimized();
    QTRY_VERIFY(!host.isVisibleToUser());
    awaitTask(manager.focusMainWindow());
    QTRY_VERIFY(host.isVisibleToUser());
}

void TestWindowServices::focusWithoutAMainWindowIsLogged()
{
    LogCapture log;
    WindowManagerMacOS manager(MultiWindow::instance(), nullptr);
    QCOMPARE(errorOf(manager.focusMainWindow()), QStringLiteral("no error"));
    QVERIFY(log.contains(QStringLiteral("Failed to focus main window: Exception: no main window"),
                         LogLevel::warning));
}

void TestWindowServices::settingsWindowThatCannotBeCreated()
{
    // No secondary-window entry in this process: creation fails.
    LogCapture log;
    WindowManagerMacOS manager(MultiWindow::instance(), nullptr);
    QCOMPARE(errorOf(manager.openSettingsWindow()), QStringLiteral("Exception: No secondary-window entry"));
    QVERIFY(
        log.contains(QStringLiteral("Failed to create settings window: Exception: No secondary-window entry"),
                     LogLevel::error));
    QCOMPARE(manager.settingsWindowId(), std::nullopt);
    QCOMPARE(awaitTask(manager.isSettingsWindowOpen()), false);
}

QTEST_MAIN(TestWindowServices)
#include "tst_window_services.moc"
