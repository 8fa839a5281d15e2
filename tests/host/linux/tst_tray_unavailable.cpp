// A desktop without a system tray (the offscreen platform has none) and
// without X11: the application still runs. The tray menu is built, the
// menu-bar calls are answered and reach the menu, its commands still reach
// the application, and the indicator shows without its Escape watch.

#include "host/linux/linux_host.h"
#include "platform/macos/floating_indicator_macos.h"
#include "platform/macos/menu_bar_manager_macos.h"
#include "support/await_task.h"
#include "support/log_capture.h"

#include <QApplication>
#include <QtTest>

class TestTrayUnavailable : public QObject {
    Q_OBJECT

private slots:
    void applicationRunsWithoutATray();
};

void TestTrayUnavailable::applicationRunsWithoutATray()
{
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    LogCapture log;
    ChannelMessenger messenger;
    LinuxHost host;
    host.install(messenger);
    QVERIFY(host.tray());
    QVERIFY(log.contains(QStringLiteral("No system tray"), LogLevel::warning));

    MenuBarManagerMacOS menuBar(messenger);
    QStringList called;
    MenuBarManager::Callbacks callbacks;
    callbacks.onOpenAbout = [&called] { called.append(QStringLiteral("about")); };
    menuBar.setCallbacks(std::move(callbacks));

    awaitTask(menuBar.updateStatus(QStringLiteral("processing")));
    awaitTask(menuBar.updateHotkey(QStringLiteral("ctrl+shift+d")));
    awaitTask(menuBar.updateModelLoaded(true, QStringLiteral("small")));
    QCOMPARE(host.menuBar().state().status, QStringLiteral("processing"));
    QCOMPARE(host.tray()->statusLine()->text(), QStringLiteral("Status: Transcribing"));
    QCOMPARE(host.tray()->modelLine()->text(), QStringLiteral("Model: small"));
    QVERIFY(!log.contains(QStringLiteral("Menu bar: updateStatus failed")));

    host.tray()->action(QStringLiteral("onOpenAbout"))->trigger();
    QTRY_COMPARE(called, QStringList{QStringLiteral("about")});

    FloatingIndicatorMacOS indicator(messenger);
    QCOMPARE(awaitTask(indicator.showTopCenter()), true);
    QVERIFY(host.indicator().panel().isVisible());
    QVERIFY(!host.indicator().escapeKey().isGrabbed()); // no X11 here
    QCOMPARE(awaitTask(indicator.updateVolume({0.3})), true);
    QCOMPARE(awaitTask(indicator.hide()), true);
    QVERIFY(!host.indicator().panel().isVisible());
}

QTEST_MAIN(TestTrayUnavailable)
#include "tst_tray_unavailable.moc"
