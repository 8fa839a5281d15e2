// The host's hotkeys and paste on the harness's real X server: a grabbed
// combination fires once per press (held or not), one taken by another client
// is refused, and pasted text lands in a focused text field of another
// process, also when the hotkey's Alt is still held while pasting starts.
// Text placed for a paste is marked for clipboard histories and gives way to
// the user's own clipboard afterwards; a copy is not marked.

#include "host/linux/linux_host.h"
#include "platform/macos/app_restart_service.h"
#include "platform/macos/hotkey_manager_macos.h"
#include "platform/macos/text_output_service_macos.h"
#include "support/await_task.h"
#include "support/x11_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QRasterWindow>
#include <QtTest>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace {

void xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    QVERIFY2(process.waitForFinished(10000), "xdotool hangs");
    QCOMPARE(process.exitCode(), 0);
}

const QByteArray passwordManagerHint = "x-kde-passwordManagerHint";

// Lets the server deliver what xdotool sent, and us handle it.
void settle()
{
    QTest::qWait(300);
}

// A second client on the same display that holds a key grab first.
class OtherClient {
public:
    OtherClient() { m_connection = xcb_connect(nullptr, nullptr); }
    ~OtherClient() { xcb_disconnect(m_connection); }

    bool grab(xcb_keysym_t keysym, uint16_t modifiers)
    {
        if (xcb_connection_has_error(m_connection))
            return false;
        xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(m_connection);
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        xcb_key_symbols_free(symbols);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        xcb_generic_error_t *error =
            xcb_request_check(m_connection, xcb_grab_key_checked(m_connection, 1, root, modifiers, code,
                                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return code != 0 && error == nullptr;
    }

private:
    xcb_connection_t *m_connection;
};

} // namespace

class TestDesktopInput : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void pressFiresOnce_data();
    void pressFiresOnce();
    void heldHotkeyFiresOnce();
    void hotkeyWorksWhileOurOwnWindowHasFocus();
    void unregisteredHotkeyIsSilent();
    void combinationHeldElsewhereIsRefused();
    void pasteLandsInTheFocusedField();
    void pasteWaitsForTheHotkeysAlt();
    void clipboardAndPermission();
    void restartRelaunchesTheSameCommandAndFreesTheHotkey();

private:
    QString startTarget(QProcess &target);
    // Starts the text field's process and gives it the focus.
    bool startFocusedTarget(QProcess &target);
    bool waitForLine(QProcess &target, const QByteArray &line, int timeoutMs = 10000);

    ChannelMessenger m_messenger;
    LinuxHost m_host;
    QByteArray m_targetOutput;
};

void TestDesktopInput::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_host.install(m_messenger);
}

void TestDesktopInput::cleanup()
{
    m_host.hotkeys().releaseAll();
}

void TestDesktopInput::pressFiresOnce_data()
{
    QTest::addColumn<QString>("hotkey");
    QTest::addColumn<QString>("keys");  // as xdotool names them
    QTest::addColumn<QString>("other"); // the same key with other modifiers
    QTest::newRow("option") << "ctrl+option+j"
                            << "ctrl+alt+j"
                            << "ctrl+j";
    QTest::newRow("cmd is Super") << "cmd+shift+d"
                                  << "super+shift+d"
                                  << "shift+d";
    QTest::newRow("function key") << "shift+f7"
                                  << "shift+F7"
                                  << "ctrl+shift+F7";
    QTest::newRow("capitals, as registered") << "CTRL+OPTION+SPACE"
                                             << "ctrl+alt+space"
                                             << "alt+space";
    QTest::newRow("with CapsLock on") << "ctrl+option+k"
                                      << "CapsLock ctrl+alt+k CapsLock"
                                      << "ctrl+k";
}

void TestDesktopInput::pressFiresOnce()
{
    QFETCH(QString, hotkey);
    QFETCH(QString, keys);
    QFETCH(QString, other);
    HotkeyManagerMacOS manager(m_messenger);
    int presses = 0;
    QVERIFY(awaitTask(manager.registerHotkey(hotkey, [&] { ++presses; })));
    xdotool(QStringList{QStringLiteral("key")} + keys.split(QLatin1Char(' ')));
    QTRY_COMPARE(presses, 1);
    settle();
    QCOMPARE(presses, 1);
    // A different combination on the same key does not fire it.
    xdotool({QStringLiteral("key"), other});
    settle();
    QCOMPARE(presses, 1);
    awaitTask(manager.dispose());
}

void TestDesktopInput::heldHotkeyFiresOnce()
{
    HotkeyManagerMacOS manager(m_messenger);
    int presses = 0;
    QVERIFY(awaitTask(manager.registerHotkey(QStringLiteral("option+shift+m"), [&] { ++presses; })));
    // Held past the server's auto-repeat delay: it repeats the press until
    // the release.
    xdotool({QStringLiteral("keydown"), QStringLiteral("alt+shift+m")});
    QTest::qWait(1500);
    xdotool({QStringLiteral("keyup"), QStringLiteral("alt+shift+m")});
    settle();
    QCOMPARE(presses, 1);
    // Released, the next press counts again.
    xdotool({QStringLiteral("key"), QStringLiteral("alt+shift+m")});
    QTRY_COMPARE(presses, 2);
    awaitTask(manager.dispose());
}

void TestDesktopInput::hotkeyWorksWhileOurOwnWindowHasFocus()
{
    // Right after start the window manager focuses our own window; the press
    // that stops a dictation must still be seen, and so must the first press
    // after the focus moves to another application.
    QRasterWindow ours;
    ours.resize(200, 100);
    ours.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ours));
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(ours.winId())});
    QTRY_COMPARE(QGuiApplication::focusWindow(), &ours);

    HotkeyManagerMacOS manager(m_messenger);
    int presses = 0;
    QVERIFY(awaitTask(manager.registerHotkey(QStringLiteral("ctrl+option+s"), [&] { ++presses; })));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+s")});
    QTRY_COMPARE(presses, 1);
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+s")});
    QTRY_COMPARE(presses, 2);

    QProcess target;
    QVERIFY(startFocusedTarget(target));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+s")});
    QTRY_COMPARE(presses, 3);
    settle();
    QCOMPARE(presses, 3);
    awaitTask(manager.dispose());
    target.closeWriteChannel();
    QVERIFY(target.waitForFinished(10000));
}

void TestDesktopInput::unregisteredHotkeyIsSilent()
{
    HotkeyManagerMacOS manager(m_messenger);
    int presses = 0;
    QVERIFY(awaitTask(manager.registerHotkey(QStringLiteral("ctrl+shift+u"), [&] { ++presses; })));
    QVERIFY(awaitTask(manager.unregisterHotkey(QStringLiteral("ctrl+shift+u"))));
    QVERIFY(!m_host.hotkeys().grabber().isGrabbed(QStringLiteral("ctrl+shift+u")));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+u")});
    settle();
    QCOMPARE(presses, 0);
    // Re-registering a new hotkey drops the old grab.
    QVERIFY(awaitTask(manager.registerHotkey(QStringLiteral("ctrl+shift+u"), [&] { ++presses; })));
    QVERIFY(awaitTask(manager.registerHotkey(QStringLiteral("ctrl+shift+i"), [&] { ++presses; })));
    QVERIFY(!m_host.hotkeys().grabber().isGrabbed(QStringLiteral("ctrl+shift+u")));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+u")});
    settle();
    QCOMPARE(presses, 0);
    awaitTask(manager.dispose());
}

void TestDesktopInput::combinationHeldElsewhereIsRefused()
{
    OtherClient other;
    QVERIFY(other.grab(XK_y, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    HotkeyManagerMacOS manager(m_messenger);
    QCOMPARE(
        errorOf(manager.registerHotkey(QStringLiteral("ctrl+option+y"), [] {})),
        QStringLiteral("HotkeyException: Failed to register hotkey: The combination ctrl+option+y is "
                       "already in use by another application (caused by: PlatformException(HOTKEY_IN_USE, "
                       "The combination ctrl+option+y is already in use by another application))"));
    QCOMPARE(manager.registeredHotkey(), std::nullopt);
    QVERIFY(!m_host.hotkeys().grabber().isGrabbed(QStringLiteral("ctrl+option+y")));
    // The variants we did get (with CapsLock, NumLock) were given back, so
    // no half-registered hotkey blocks anyone else.
    OtherClient third;
    QVERIFY(third.grab(XK_y, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_LOCK));
    // A refusal leaves the manager usable.
    int presses = 0;
    QVERIFY(awaitTask(manager.registerHotkey(QStringLiteral("ctrl+option+h"), [&] { ++presses; })));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+h")});
    QTRY_COMPARE(presses, 1);
    awaitTask(manager.dispose());
}

QString TestDesktopInput::startTarget(QProcess &target)
{
    m_targetOutput.clear();
    connect(&target, &QProcess::readyReadStandardOutput, this,
            [this, &target] { m_targetOutput += target.readAllStandardOutput(); });
    target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    target.start(QStringLiteral(PASTE_TARGET), {});
    if (!target.waitForStarted(10000) ||
        !QTest::qWaitFor([this] { return m_targetOutput.contains("WINDOW:"); }, 10000))
        return {};
    const int start = m_targetOutput.indexOf("WINDOW:") + 7;
    return QString::fromLatin1(m_targetOutput.mid(start, m_targetOutput.indexOf('\n', start) - start));
}

bool TestDesktopInput::startFocusedTarget(QProcess &target)
{
    const QString window = startTarget(target);
    if (window.isEmpty())
        return false;
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    return waitForLine(target, "FOCUSED");
}

bool TestDesktopInput::waitForLine(QProcess &, const QByteArray &line, int timeoutMs)
{
    return QTest::qWaitFor([&] { return m_targetOutput.split('\n').contains(line); }, timeoutMs);
}

void TestDesktopInput::pasteLandsInTheFocusedField()
{
    QProcess target;
    QVERIFY(startFocusedTarget(target));
    QGuiApplication::clipboard()->setText(QStringLiteral("the user's own clipboard"));

    TextOutputServiceMacOS output(m_messenger);
    const QString text = QStringLiteral("Grüße from Quillet, 42 ✓");
    QVERIFY(awaitTask(output.pasteText(text)));
    QVERIFY2(waitForLine(target, "TEXT:" + text.toUtf8()), m_targetOutput.constData());
    // Put there for the paste only: clipboard histories were told to forget it.
    QVERIFY2(waitForLine(target, "HINT:secret"), m_targetOutput.constData());
    target.closeWriteChannel();
    QVERIFY(target.waitForFinished(10000));

    // A moment later the clipboard is the user's again, and the text is not on it.
    QList<QByteArray> targets;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     targets = readX11Clipboard(QStringLiteral("TARGETS")).split('\n');
                     return !targets.contains(passwordManagerHint);
                 },
                 5000),
             targets.join(' ').constData());
    QCOMPARE(QString::fromUtf8(readX11Clipboard(QStringLiteral("UTF8_STRING"))),
             QStringLiteral("the user's own clipboard"));
}

void TestDesktopInput::pasteWaitsForTheHotkeysAlt()
{
    QProcess target;
    QVERIFY(startFocusedTarget(target));

    // The hotkey that ended the dictation is still held when the text is ready.
    xdotool({QStringLiteral("keydown"), QStringLiteral("alt")});
    TextOutputServiceMacOS output(m_messenger);
    bool finished = false;
    bool pasted = false;
    [](TextOutputServiceMacOS &output, bool &finished, bool &pasted) -> QCoro::Task<> {
        pasted = co_await output.pasteText(QStringLiteral("after the release"));
        finished = true;
    }(output, finished, pasted);
    QTest::qWait(400);
    QVERIFY2(!m_targetOutput.contains("TEXT:"), "pasted while Alt was held");
    QVERIFY(!finished);
    xdotool({QStringLiteral("keyup"), QStringLiteral("alt")});
    QTRY_VERIFY(finished);
    QVERIFY(pasted);
    QVERIFY2(waitForLine(target, "TEXT:after the release"), m_targetOutput.constData());
    target.closeWriteChannel();
    QVERIFY(target.waitForFinished(10000));
}

void TestDesktopInput::clipboardAndPermission()
{
    TextOutputServiceMacOS output(m_messenger);
    QVERIFY(awaitTask(output.hasPermissions())); // XTEST is there
    QVERIFY(awaitTask(output.copyToClipboard(QStringLiteral("on the clipboard"))));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("on the clipboard"));

    // Left there for the user (a copy, or a paste's fallback): no hint.
    const QList<QByteArray> targets = readX11Clipboard(QStringLiteral("TARGETS")).split('\n');
    QVERIFY2(targets.contains("UTF8_STRING"), targets.join(' ').constData());
    QVERIFY2(!targets.contains(passwordManagerHint), targets.join(' ').constData());
    QCOMPARE(readX11Clipboard(QStringLiteral("UTF8_STRING")), QByteArray("on the clipboard"));
}

void TestDesktopInput::restartRelaunchesTheSameCommandAndFreesTheHotkey()
{
    QString program;
    QStringList arguments;
    m_host.textOutput().setQuitOnRestart(false);
    m_host.textOutput().setLauncher([&](const QString &p, const QStringList &a) {
        program = p;
        arguments = a;
        return true;
    });
    HotkeyManagerMacOS manager(m_messenger);
    QVERIFY(awaitTask(manager.registerHotkey(QStringLiteral("ctrl+shift+r"), [] {})));

    AppRestartService restart(m_messenger);
    QVERIFY(awaitTask(restart.restartApp()));
    QCOMPARE(program, QCoreApplication::applicationFilePath());
    QCOMPARE(arguments, QCoreApplication::arguments().mid(1));
    // The new process can take the hotkey at once.
    OtherClient next;
    QVERIFY(next.grab(XK_r, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT));

    m_host.textOutput().setLauncher([](const QString &, const QStringList &) { return false; });
    QVERIFY(!awaitTask(restart.restartApp()));
}

QTEST_MAIN(TestDesktopInput)
#include "tst_desktop_input.moc"
