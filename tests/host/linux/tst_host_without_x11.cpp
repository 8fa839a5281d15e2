// The host in a session without X11 (Wayland, or here the offscreen
// platform): no hotkey is grabbed and the failure says why, paste is not
// permitted and text goes to the clipboard, and it says so once in the log
// and in the main window.

#include "app/app_entry.h"
#include "host/linux/linux_host.h"
#include "host/linux/x11_session.h"
#include "platform/macos/hotkey_manager_macos.h"
#include "platform/macos/text_output_service_macos.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/model_catalog_file.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

class TestHostWithoutX11 : public QObject {
    Q_OBJECT

private slots:
    void hotkeysAndPasteFallBack();
    void windowSaysWhatIsMissing();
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
    QCOMPARE(
        errorOf(hotkeys.registerHotkey(QStringLiteral("option+space"), [] {})),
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

void TestHostWithoutX11::windowSaysWhatIsMissing()
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // The generated model already in place as "base", so the home page follows start-up.
    QTemporaryDir folder;
    QVERIFY(installChainModelAsBase(folder.path()));

    LinuxHost host;
    host.install(ChannelMessenger::instance());
    AppEntry entry;
    entry.start({});
    QTRY_VERIFY_WITH_TIMEOUT(entry.mainApp(), 10000);
    QQuickWindow *window = nullptr;
    for (QWindow *candidate : QGuiApplication::topLevelWindows()) {
        if (candidate->title() == QLatin1String("Quillet"))
            window = qobject_cast<QQuickWindow *>(candidate);
    }
    QVERIFY(window);
    QObject *notice = window->findChild<QObject *>(QStringLiteral("limitationNotice"));
    QVERIFY(notice);
    QTRY_VERIFY_WITH_TIMEOUT(notice->property("visible").toBool(), 60000);
    QVERIFY2(notice->property("text").toString().contains(QStringLiteral("does not allow global hotkeys")),
             qPrintable(notice->property("text").toString()));
}

QTEST_MAIN(TestHostWithoutX11)
#include "tst_host_without_x11.moc"
