// The Wayland insertion chain and its tables, without a compositor: a
// session bus of the test's own with a notification server and no portal, and
// stand-ins for wtype on PATH. A missing RemoteDesktop portal falls through
// to wtype, a failing or missing wtype to the clipboard with a notification;
// the text reaches wtype on its standard input, never as an argument. Also
// the keysyms the portal keyboard sends, the portal's trigger notation and
// the table of terminals; what the window says about the method in use.

#include "features/workflow/controllers/desktop_support.h"
#include "host/linux/desktop_host.h"
#include "host/linux/global_shortcuts_portal.h"
#include "host/linux/remote_desktop_keyboard.h"
#include "host/linux/terminal_classes.h"
#include "host/linux/wayland_text_insertion.h"
#include "platform/macos/desktop_service_macos.h"
#include "support/await_task.h"
#include "support/session_bus_doubles.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

class TestWaylandInsertion : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void chain_data();
    void chain();
    void globalShortcutThroughThePortal();
    void theWindowSaysTheMethodInUse();
    void keysyms();
    void triggers_data();
    void triggers();
    void terminals_data();
    void terminals();

private:
    void installWtype(const QString &script);

    QTemporaryDir m_folder;
    PrivateSessionBus m_bus;
    NotificationServerDouble m_notifications;
    GlobalShortcutsPortalDouble m_portal;
};

void TestWaylandInsertion::initTestCase()
{
    QVERIFY(m_bus.start());
    QVERIFY(m_notifications.registerOn(m_bus.connection()));
    // What the code under test reaches as the session bus; PATH holds only
    // the stand-ins.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());
    qputenv("PATH", m_folder.path().toUtf8());
}

void TestWaylandInsertion::installWtype(const QString &script)
{
    const QString path = m_folder.filePath(QStringLiteral("wtype"));
    QFile::remove(path);
    if (script.isEmpty())
        return;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(("#!/bin/sh\n" + script + "\n").toUtf8());
    file.close();
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

void TestWaylandInsertion::chain_data()
{
    QTest::addColumn<QString>("wtype"); // the stand-in's script; empty: not installed
    QTest::addColumn<int>("method");
    const QString typed = m_folder.filePath(QStringLiteral("typed"));
    QTest::newRow("wtype types") << QStringLiteral("echo \"$@\" > '%1.args'; /bin/cat > '%1'").arg(typed)
                                 << int(WaylandTextInsertion::Method::wtype);
    QTest::newRow("wtype fails (no virtual keyboard)")
        << QStringLiteral("echo 'Compositor does not support the virtual keyboard protocol' >&2; exit 1")
        << int(WaylandTextInsertion::Method::clipboard);
    QTest::newRow("no wtype") << QString() << int(WaylandTextInsertion::Method::clipboard);
}

void TestWaylandInsertion::chain()
{
    QFETCH(QString, wtype);
    QFETCH(int, method);
    installWtype(wtype);
    const QString typed = m_folder.filePath(QStringLiteral("typed"));
    QFile::remove(typed);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    const int notified = int(m_notifications.summaries().size());

    WaylandTextInsertion insertion;
    QSignalSpy changes(&insertion, &WaylandTextInsertion::methodChanged);
    const QString text = QStringLiteral("-n dictated; $(rm -rf x) \"words\"");
    QCOMPARE(int(awaitTask(insertion.insert(text))), method);
    QCOMPARE(int(insertion.methodInUse()), method);
    QCOMPARE(changes.size(), 1);

    if (method == int(WaylandTextInsertion::Method::wtype)) {
        QFile file(typed);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), text);
        QFile arguments(typed + QStringLiteral(".args"));
        QVERIFY(arguments.open(QIODevice::ReadOnly));
        // A lone Shift tap first, then the text from standard input: never on the command line.
        QCOMPARE(arguments.readAll().trimmed(), QByteArray("-P Shift_L -p Shift_L -"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QCOMPARE(m_notifications.summaries().size(), notified);
    } else {
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        QCOMPARE(m_notifications.summaries().size(), notified + 1);
        QCOMPARE(m_notifications.summaries().last(), QStringLiteral("Text copied \u2014 press Ctrl+V"));
    }
    // The same method again: nothing new to say.
    awaitTask(insertion.insert(QStringLiteral("again")));
    QCOMPARE(changes.size(), 1);
}

// Registered last: the chain's rows need the portal to be missing.
void TestWaylandInsertion::globalShortcutThroughThePortal()
{
    QVERIFY(m_portal.registerOn(m_bus.connection()));
    GlobalShortcutsPortal portal;
    QSignalSpy presses(&portal, &GlobalShortcutsPortal::pressed);
    const GlobalShortcutsPortal::Result result = awaitTask(portal.bind(QStringLiteral("ctrl+option+k")));
    QVERIFY2(result.bound, qPrintable(result.problem));
    QCOMPARE(m_portal.triggers().last(), QStringLiteral("CTRL+ALT+k"));
    m_portal.press();
    QTRY_COMPARE(presses.size(), 1);
    QCOMPARE(presses.first().first().toString(), QStringLiteral("ctrl+option+k"));
    // Released, its presses are not ours any more.
    QVERIFY(portal.release());
    m_portal.press();
    QTest::qWait(200);
    QCOMPARE(presses.size(), 1);
}

void TestWaylandInsertion::theWindowSaysTheMethodInUse()
{
    ChannelMessenger messenger;
    DesktopHost host;
    DesktopChannel::Support current{false, true, QStringLiteral("typed through wtype")};
    host.setSupport([&current] { return current; });
    host.install(messenger);
    DesktopServiceMacOS service(messenger);
    DesktopSupport support(service);
    QTRY_COMPARE(support.insertionMethod(), QStringLiteral("typed through wtype"));
    QCOMPARE(support.limitation(),
             QStringLiteral(
                 "This desktop gives applications no global hotkey: bind \"quillet toggle\" to a key in "
                 "its keyboard settings, or start dictation from the window. Dictated text is typed "
                 "through wtype."));

    // The first dictation found another method, and the portal bound the hotkey.
    QSignalSpy changes(&support, &DesktopSupport::changed);
    current = {true, false, QStringLiteral("copied to the clipboard, with a notification to paste")};
    host.sendSupport();
    QTRY_VERIFY(!changes.isEmpty());
    QCOMPARE(support.limitation(),
             QStringLiteral("Dictated text is copied to the clipboard, with a notification to paste."));

    // X11 pastes: nothing to say.
    current = {true, true, QStringLiteral("pasted into the focused application (Ctrl+Shift+V in terminals)")};
    host.sendSupport();
    QTRY_COMPARE(support.limitation(), QString());
    // A host that does not name its method is still understood.
    const auto old =
        DesktopChannel::Support::fromReply(QVariantMap{{"globalHotkeys", true}, {"automaticPaste", false}});
    QVERIFY(old);
    QCOMPARE(old->insertion, QString());
}

void TestWaylandInsertion::keysyms()
{
    QCOMPARE(RemoteDesktopKeyboard::keysymsFor(QStringLiteral("Aé €\n\t\r\x01")),
             (QList<quint32>{0x41, 0xe9, 0x20, 0x010020ac, 0xff0d, 0xff09}));
    // Outside the basic plane: one keysym for the whole character.
    QCOMPARE(RemoteDesktopKeyboard::keysymsFor(QString::fromUtf8("\xF0\x9F\x98\x80")),
             (QList<quint32>{0x0101f600}));
}

void TestWaylandInsertion::triggers_data()
{
    QTest::addColumn<QString>("hotkey");
    QTest::addColumn<QString>("trigger");
    QTest::newRow("option") << "option+space"
                            << "ALT+space";
    QTest::newRow("ctrl, alt") << "ctrl+alt+d"
                               << "CTRL+ALT+d";
    QTest::newRow("cmd is the logo key") << "cmd+shift+F7"
                                         << "LOGO+SHIFT+f7";
}

void TestWaylandInsertion::triggers()
{
    QFETCH(QString, hotkey);
    QFETCH(QString, trigger);
    QCOMPARE(GlobalShortcutsPortal::triggerFor(hotkey), trigger);
}

void TestWaylandInsertion::terminals_data()
{
    QTest::addColumn<QString>("instance");
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<bool>("terminal");
    QTest::newRow("xterm") << "xterm"
                           << "XTerm" << true;
    QTest::newRow("GNOME Terminal") << "gnome-terminal-server"
                                    << "Gnome-terminal" << true;
    QTest::newRow("WezTerm") << "org.wezfurlong.wezterm"
                             << "org.wezfurlong.wezterm" << true;
    QTest::newRow("kitty by class only") << ""
                                         << "kitty" << true;
    QTest::newRow("an editor") << "code"
                               << "Code" << false;
    QTest::newRow("nothing known") << ""
                                   << "" << false;
}

void TestWaylandInsertion::terminals()
{
    QFETCH(QString, instance);
    QFETCH(QString, windowClass);
    QFETCH(bool, terminal);
    QCOMPARE(TerminalClasses::isTerminal(instance, windowClass), terminal);
}

QTEST_MAIN(TestWaylandInsertion)
#include "tst_wayland_insertion.moc"
