// The main entry under a real X server: the window comes up at 500 × 165 in
// the top-left corner, fixed in size, and the quit command from the host's
// menu ends the event loop after the recogniser's pause.

#include "app/app_entry.h"
#include "host/linux/linux_host.h"
#include "platform/channels/channel_messenger.h"
#include "platform/macos/main_window_macos.h"
#include "support/await_task.h"

#include <QElapsedTimer>
#include <QQuickStyle>
#include <QScreen>
#include <QTimer>
#include <QtTest>

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }
    void startsPreparedAndQuitsThroughTheMenu();
};

void TestMainWindow::startsPreparedAndQuitsThroughTheMenu()
{
    LinuxHost host;
    host.install(ChannelMessenger::instance());
    AppEntry entry;
    connect(&entry, &AppEntry::mainWindowCreated, &host.mainWindow(), &MainWindowHost::setWindow);

    entry.start({});

    QTRY_VERIFY_WITH_TIMEOUT(entry.mainApp(), 10000);
    QQuickWindow *main = nullptr;
    for (QWindow *candidate : QGuiApplication::topLevelWindows()) {
        if (candidate->title() == QLatin1String("Quillet") && candidate->isVisible())
            main = qobject_cast<QQuickWindow *>(candidate);
    }
    QVERIFY(main);
    QVERIFY(QTest::qWaitForWindowExposed(main));
    QCOMPARE(main->size(), QSize(500, 165));
    QCOMPARE(main->minimumSize(), QSize(500, 165));
    QCOMPARE(main->maximumSize(), QSize(500, 165));
    const QPoint topLeft = main->screen()->availableGeometry().topLeft();
    QTRY_COMPARE(main->framePosition(), topLeft);
    // The host was handed this window: a dictation started now needs no indicator.
    QVERIFY(awaitTask(MainWindowMacOS(ChannelMessenger::instance()).isVisibleToUser()));

    // Quit as the tray menu would: the answer comes after the whole sequence,
    // and the host then ends the event loop.
    QSignalSpy terminated(&host.menuBar(), &MenuBarHost::terminateRequested);
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    guard.start(10000);
    QElapsedTimer clock;
    clock.start();
    host.menuBar().sendCommand(MenuBarChannel::Command::onRequestQuit);

    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(clock.elapsed() >= 200);
    QCOMPARE(terminated.count(), 1);
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
