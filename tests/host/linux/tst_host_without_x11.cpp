// The host in a session without X11 (Wayland, or here the offscreen
// platform): no hotkey is grabbed and the failure says why, paste is not
// permitted and text goes to the clipboard, and it says so once in the log.

#include "host/linux/linux_host.h"
#include "host/linux/x11_session.h"
#include "platform/macos/hotkey_manager_macos.h"
#include "platform/macos/text_output_service_macos.h"
#include "support/await_task.h"
#include "support/log_capture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

class TestHostWithoutX11 : public QObject {
    Q_OBJECT

private slots:
    void hotkeysAndPasteFallBack();
};

void TestHostWithoutX11::hotkeysAndPasteFallBack()
{
    QVERIFY(QGuiApplication::platformName() != QLatin1String("xcb"));
    QVERIFY(!X11Session::isAvailable());
    LogCapture log;
    ChannelMessenger messenger;
    LinuxHost host;
    host.install(messenger);

    HotkeyManagerMacOS hotkeys(messenger);
    QCOMPARE(errorOf(hotkeys.registerHotkey(QStringLiteral("option+space"), [] {})),
             QStringLiteral("HotkeyException: Failed to register hotkey: Global hotkeys need an X11 session (this "
                            "one runs on \"offscreen\") (caused by: PlatformException(UNAVAILABLE, Global hotkeys "
                            "need an X11 session (this one runs on \"offscreen\")))"));

    TextOutputServiceMacOS output(messenger);
    QVERIFY(!awaitTask(output.hasPermissions()));
    QVERIFY(awaitTask(output.pasteText(QStringLiteral("dictated"))));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("dictated"));
    QVERIFY(awaitTask(output.pasteText(QStringLiteral("again"))));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("again"));
    QCOMPARE(log.count(QStringLiteral("No X11 connection")), 1);
}

QTEST_MAIN(TestHostWithoutX11)
#include "tst_host_without_x11.moc"
