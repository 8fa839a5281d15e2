// The floating indicator and the tray menu on a real X server with a window
// manager and a tray (trayer): the indicator appears at the top centre without
// taking the focus, draws the levels it is fed, reports real clicks, watches
// Escape only while shown and still lets the focused window have it; the tray
// menu shows the status, model and hotkey lines and each of its eight actions
// reaches the application's handler. Screenshots go to the test artifacts.

#include "host/linux/linux_host.h"
#include "platform/macos/floating_indicator_macos.h"
#include "platform/macos/menu_bar_manager_macos.h"
#include "support/await_task.h"
#include "support/test_doubles.h"

#include <QDir>
#include <QProcess>
#include <QQuickItem>
#include <QRasterWindow>
#include <QScreen>
#include <QtTest>

#include <xcb/xcb.h>

#include <memory>

namespace {

// A plain application window that keeps the focus and records its keys.
class FocusedWindow : public QRasterWindow {
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override { keys.append(event->key()); }
};

xcb_connection_t *connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// The window manager's idea of the active window.
std::uint32_t activeWindow()
{
    xcb_connection_t *c = connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, 18, "_NET_ACTIVE_WINDOW"), nullptr);
    if (!atom)
        return 0;
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    std::free(atom);
    std::uint32_t window = 0;
    if (reply && xcb_get_property_value_length(reply) >= 4)
        window = *static_cast<std::uint32_t *>(xcb_get_property_value(reply));
    std::free(reply);
    return window;
}

// The names of a window's _NET_WM_WINDOW_TYPE atoms, in order.
QStringList windowTypes(std::uint32_t window)
{
    xcb_connection_t *c = connection();
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, 19, "_NET_WM_WINDOW_TYPE"), nullptr);
    if (!atom)
        return {};
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_ATOM, 0, 16), nullptr);
    std::free(atom);
    QStringList names;
    if (reply) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) {
            xcb_get_atom_name_reply_t *name =
                xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atoms[i]), nullptr);
            if (name) {
                names.append(
                    QString::fromLatin1(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name)));
                std::free(name);
            }
        }
        std::free(reply);
    }
    return names;
}

bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

QString artifact(const QString &name)
{
    const QString folder = qEnvironmentVariable("QUILLET_TEST_ARTIFACTS", QDir::tempPath());
    QDir().mkpath(folder);
    return QDir(folder).filePath(name);
}

} // namespace

class TestIndicatorTray : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void trayLinesFollowTheApplication_data();
    void trayLinesFollowTheApplication();
    void modelAndHotkeyLines();
    void trayActionsReachTheirHandlers_data();
    void trayActionsReachTheirHandlers();
    void indicatorShowsWithoutTakingTheFocus();
    void indicatorReadsTranscribingThenAMessage();

private:
    std::unique_ptr<LinuxHost> m_host;
    std::unique_ptr<MenuBarManagerMacOS> m_menuBar;
    QStringList m_called;
};

void TestIndicatorTray::initTestCase()
{
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
    m_host = std::make_unique<LinuxHost>();
    m_host->install(ChannelMessenger::instance());
    QVERIFY(m_host->tray());
    m_menuBar = std::make_unique<MenuBarManagerMacOS>(ChannelMessenger::instance());
    MenuBarManager::Callbacks callbacks = recordingMenuCallbacks(m_called);
    m_menuBar->setCallbacks(std::move(callbacks));
    QTRY_VERIFY(m_host->tray()->icon().isVisible());
}

void TestIndicatorTray::cleanupTestCase()
{
    m_menuBar.reset();
    m_host.reset();
}

void TestIndicatorTray::trayLinesFollowTheApplication_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("canStart");
    QTest::addColumn<bool>("canStop");
    QTest::addColumn<bool>("canOpenSettings"); // as the window's gear
    QTest::newRow("idle") << "idle"
                          << "Status: Idle" << true << false << true;
    QTest::newRow("recording") << "recording"
                               << "Status: Recording" << false << true << false;
    QTest::newRow("processing") << "processing"
                                << "Status: Transcribing" << false << false << false;
    QTest::newRow("error") << "error"
                           << "Status: Error" << true << false << true;
}

void TestIndicatorTray::trayLinesFollowTheApplication()
{
    QFETCH(QString, status);
    QFETCH(QString, line);
    QFETCH(bool, canStart);
    QFETCH(bool, canStop);
    QFETCH(bool, canOpenSettings);
    TrayMenu &tray = *m_host->tray();
    awaitTask(m_menuBar->updateModelLoaded(true, QStringLiteral("base")));
    const QImage before = tray.icon().icon().pixmap(22).toImage();

    awaitTask(m_menuBar->updateStatus(status));

    QCOMPARE(tray.statusLine()->text(), line);
    QVERIFY(!tray.statusLine()->isEnabled()); // a line to read, not a command
    QCOMPARE(tray.action(QStringLiteral("onStartRecording"))->isEnabled(), canStart);
    QCOMPARE(tray.action(QStringLiteral("onStopRecording"))->isEnabled(), canStop);
    QAction *settings = tray.action(QStringLiteral("onOpenSettings"));
    QCOMPARE(settings->isEnabled(), canOpenSettings);
    QCOMPARE(settings->toolTip(),
             canOpenSettings ? settings->text() : QStringLiteral("Settings disabled during recording"));
    // Disabled, the command does nothing.
    m_called.clear();
    settings->trigger();
    QTest::qWait(50);
    QCOMPARE(m_called, canOpenSettings ? QStringList{"onOpenSettings"} : QStringList());
    QVERIFY(tray.icon().toolTip().endsWith(line.mid(8)));
    // Each status has its own icon colour.
    if (status != QLatin1String("idle"))
        QVERIFY(tray.icon().icon().pixmap(22).toImage() != before);
}

void TestIndicatorTray::modelAndHotkeyLines()
{
    TrayMenu &tray = *m_host->tray();
    awaitTask(m_menuBar->updateModelLoaded(true, QStringLiteral("base")));
    QCOMPARE(tray.modelLine()->text(), QStringLiteral("Model: base"));
    QVERIFY(tray.action(QStringLiteral("onStartRecording"))->isEnabled());
    awaitTask(m_menuBar->updateModelLoaded(false, std::nullopt));
    QCOMPARE(tray.modelLine()->text(), QStringLiteral("Model: not loaded"));
    // No dictation that could not be transcribed: Start waits and says why.
    QAction *start = tray.action(QStringLiteral("onStartRecording"));
    QVERIFY(!start->isEnabled());
    QCOMPARE(start->toolTip(), QStringLiteral("No model loaded"));
    QVERIFY(tray.menu().toolTipsVisible());
    awaitTask(m_menuBar->updateModelLoaded(true, QStringLiteral("base")));
    QVERIFY(start->isEnabled());

    awaitTask(m_menuBar->updateHotkey(QStringLiteral("option+space")));
    QCOMPARE(tray.hotkeyLine()->text(), QStringLiteral("Hotkey: Alt+Space"));
    awaitTask(m_menuBar->updateHotkey(QStringLiteral("cmd+shift+d")));
    QCOMPARE(tray.hotkeyLine()->text(), QStringLiteral("Hotkey: Super+Shift+D"));
    QVERIFY(!tray.chooseHotkeyAction()->isVisible());

    // A refused hotkey is never shown as working, and the menu offers another.
    awaitTask(m_menuBar->updateHotkey(QStringLiteral("ctrl+option+d"),
                                      QStringLiteral("another application uses it")));
    QCOMPARE(tray.hotkeyLine()->text(),
             QStringLiteral("Hotkey: Ctrl+Alt+D (not active: another application uses it)"));
    QVERIFY(tray.chooseHotkeyAction()->isVisible());
    m_called.clear();
    tray.chooseHotkeyAction()->trigger();
    QTRY_COMPARE(m_called, QStringList{"onOpenHotkeySettings"});

    awaitTask(m_menuBar->updateHotkey(QStringLiteral("ctrl+option+d")));
    QCOMPARE(tray.hotkeyLine()->text(), QStringLiteral("Hotkey: Ctrl+Alt+D"));
    QVERIFY(!tray.chooseHotkeyAction()->isVisible());
}

void TestIndicatorTray::trayActionsReachTheirHandlers_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("status"); // one in which the command is offered
    QTest::newRow("show window") << "onShowWindow"
                                 << "recording";
    QTest::newRow("start") << "onStartRecording"
                           << "idle";
    QTest::newRow("stop") << "onStopRecording"
                          << "recording";
    QTest::newRow("live") << "onLiveRecording"
                          << "idle";
    QTest::newRow("file") << "onTranscribeFile"
                          << "idle";
    QTest::newRow("settings") << "onOpenSettings"
                              << "idle";
    QTest::newRow("updates") << "onCheckForUpdates"
                             << "idle";
    QTest::newRow("about") << "onOpenAbout"
                           << "processing";
    QTest::newRow("quit") << "onRequestQuit"
                          << "idle";
}

void TestIndicatorTray::trayActionsReachTheirHandlers()
{
    QFETCH(QString, method);
    QFETCH(QString, status);
    awaitTask(m_menuBar->updateModelLoaded(true, QStringLiteral("base")));
    awaitTask(m_menuBar->updateStatus(status));
    m_called.clear();
    QAction *action = m_host->tray()->action(method);
    QVERIFY(action);
    QVERIFY(m_host->tray()->menu().actions().contains(action));

    action->trigger();

    QTRY_COMPARE(m_called, QStringList{method});
    QTest::qWait(50);
    QCOMPARE(m_called, QStringList{method}); // once, and nothing else
}

void TestIndicatorTray::indicatorShowsWithoutTakingTheFocus()
{
    FocusedWindow focused;
    focused.setTitle(QStringLiteral("Some editor"));
    focused.setGeometry(100, 300, 400, 200);
    focused.show();
    focused.requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(&focused));
    QTRY_COMPARE(activeWindow(), std::uint32_t(focused.winId()));

    FloatingIndicatorMacOS indicator(ChannelMessenger::instance());
    QSignalSpy clicks(&indicator, &FloatingIndicator::clicked);
    QSignalSpy escapes(&m_host->indicator(), &FloatingIndicatorHost::escapePressed);
    QCOMPARE(awaitTask(indicator.updateVolume({0.5})), false); // not shown yet
    QCOMPARE(awaitTask(indicator.setHotkey(QStringLiteral("option+space"))), true);
    QCOMPARE(awaitTask(indicator.showTopCenter()), true);
    QVERIFY(indicator.isVisible());

    QQuickWindow *panel = m_host->indicator().panel().window();
    QVERIFY(panel);
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    const QRect area = panel->screen()->availableGeometry();
    QTRY_COMPARE(panel->position(), QPoint(area.x() + (area.width() - panel->width()) / 2,
                                           area.y() + IndicatorPanel::topMargin));
    QVERIFY(panel->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    const QStringList types = windowTypes(panel->winId());
    QVERIFY2(!types.isEmpty() && types.first() == QLatin1String("_NET_WM_WINDOW_TYPE_NOTIFICATION"),
             qPrintable(types.join(QLatin1Char(' '))));
    QTest::qWait(300); // give the window manager every chance to move the focus
    QCOMPARE(QGuiApplication::focusWindow(), &focused);
    QCOMPARE(activeWindow(), std::uint32_t(focused.winId()));

    // Levels: the bars change, and only when a level arrives.
    auto *bars = panel->findChild<QQuickItem *>(QStringLiteral("levelBars"));
    QVERIFY(bars);
    auto barsImage = [panel, bars] {
        const QRectF rect = bars->mapRectToScene(bars->boundingRect());
        const qreal ratio = panel->devicePixelRatio();
        return panel->grabWindow().copy(QRectF(rect.topLeft() * ratio, rect.size() * ratio).toRect());
    };
    const QImage quiet = barsImage();
    QCOMPARE(barsImage(), quiet);
    QCOMPARE(awaitTask(indicator.updateVolume({0.5})), true);
    QTRY_VERIFY(barsImage() != quiet);
    for (double level : {0.05, 0.2, 0.6, 0.3, 0.8, 0.1, 0.4})
        QVERIFY(awaitTask(indicator.updateVolume({level})));
    QTRY_VERIFY(QGuiApplication::primaryScreen()->grabWindow(0).isNull() == false);

    // Screenshots: the indicator alone, and the desktop with the tray menu open.
    QVERIFY(panel->grabWindow().save(artifact(QStringLiteral("floating_indicator.png"))));
    QMenu &menu = m_host->tray()->menu();
    const QRect trayIcon = m_host->tray()->icon().geometry();
    menu.popup(trayIcon.isValid() ? trayIcon.bottomLeft() : QPoint(area.right() - 200, area.top()));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QTest::qWait(100);
    QVERIFY(menu.grab().save(artifact(QStringLiteral("tray_menu.png"))));
    QVERIFY(panel->screen()->grabWindow(0).save(artifact(QStringLiteral("desktop_indicator_and_tray.png"))));
    menu.hide();
    QTRY_COMPARE(QGuiApplication::focusWindow(), &focused);

    // A real click on the panel: reported once, the focus stays where it was.
    const QPoint centre = panel->geometry().center();
    QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                     QStringLiteral("click"), QStringLiteral("1")}));
    QTRY_COMPARE(clicks.count(), 1);
    QTest::qWait(200);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(QGuiApplication::focusWindow(), &focused);
    QCOMPARE(activeWindow(), std::uint32_t(focused.winId()));

    // Escape while shown: reported, and the focused window still gets it.
    QVERIFY(m_host->indicator().escapeKey().isGrabbed());
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    QTRY_COMPARE(escapes.count(), 1);
    QTRY_COMPARE(focused.keys, QList<int>{Qt::Key_Escape});

    // Hidden: no more Escape watch, and late levels are refused quietly.
    QCOMPARE(awaitTask(indicator.hide()), true);
    QTRY_VERIFY(!panel->isVisible());
    QVERIFY(!m_host->indicator().escapeKey().isGrabbed());
    QCOMPARE(awaitTask(indicator.updateVolume({0.5})), false);
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    QTRY_COMPARE(focused.keys.size(), 2);
    QCOMPARE(escapes.count(), 1);

    // Shown again: fresh bars, still no focus taken.
    QCOMPARE(awaitTask(indicator.showTopCenter()), true);
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    QTRY_COMPARE(barsImage(), quiet);
    QTest::qWait(200);
    QCOMPARE(QGuiApplication::focusWindow(), &focused);

    // What the workflow does with a click: bring the main window forward. The
    // window manager lets it, as the click was the user's.
    FocusedWindow main;
    main.setTitle(QStringLiteral("Quillet"));
    main.setGeometry(600, 300, 500, 165);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    focused.requestActivate();
    QTRY_COMPARE(QGuiApplication::focusWindow(), &focused);
    connect(&indicator, &FloatingIndicator::clicked, &main, [&main] {
        main.raise();
        main.requestActivate();
    });
    QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                     QStringLiteral("click"), QStringLiteral("1")}));
    QTRY_COMPARE(clicks.count(), 2);
    QTRY_COMPARE(QGuiApplication::focusWindow(), &main);
    QTRY_COMPARE(activeWindow(), std::uint32_t(main.winId()));
    QCOMPARE(awaitTask(indicator.hide()), true);
}

// After the stop: the panel stays, reads transcribing with the time since
// the stop, and lets Escape go; a message then shows alone and the panel
// hides by itself.
void TestIndicatorTray::indicatorReadsTranscribingThenAMessage()
{
    FloatingIndicatorMacOS indicator(ChannelMessenger::instance());
    QCOMPARE(awaitTask(indicator.showTranscribing()), false); // nothing up to switch
    QCOMPARE(awaitTask(indicator.setHotkey(QStringLiteral("ctrl+option+space"))), true);
    QCOMPARE(awaitTask(indicator.showTopCenter()), true);
    QQuickWindow *panel = m_host->indicator().panel().window();
    QVERIFY(panel);
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    QCOMPARE(panel->title(), QStringLiteral("Quillet recording"));
    auto item = [panel](const char *name) { return panel->findChild<QQuickItem *>(QLatin1String(name)); };
    QVERIFY(item("levelBars")->isVisible());
    QVERIFY(!item("transcribingLabel")->isVisible());
    QTest::qWait(1100); // the recording's clock moves on

    QCOMPARE(awaitTask(indicator.showTranscribing()), true);
    QVERIFY(indicator.isVisible());
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->title(), QStringLiteral("Quillet transcribing"));
    QVERIFY(item("transcribingLabel")->isVisible());
    QVERIFY(!item("levelBars")->isVisible());
    QVERIFY(!item("hotkey")->isVisible()); // the hotkey no longer stops anything
    QCOMPARE(item("elapsed")->property("text").toString(), QStringLiteral("0:00")); // since the stop
    QTRY_COMPARE_WITH_TIMEOUT(item("elapsed")->property("text").toString(), QStringLiteral("0:01"), 3000);
    QVERIFY(!m_host->indicator().escapeKey().isGrabbed());
    QTest::qWait(100);
    QVERIFY(panel->grabWindow().save(artifact(QStringLiteral("indicator_transcribing.png"))));

    QCOMPARE(awaitTask(indicator.showMessage(QStringLiteral("No speech detected"))), true);
    QVERIFY(!indicator.isVisible()); // it goes by itself
    QCOMPARE(panel->title(), QStringLiteral("Quillet: No speech detected"));
    QVERIFY(item("message")->isVisible());
    QCOMPARE(item("message")->property("text").toString(), QStringLiteral("No speech detected"));
    QVERIFY(!item("transcribingLabel")->isVisible());
    QVERIFY(!item("elapsed")->isVisible());
    QTest::qWait(100);
    QVERIFY(panel->isVisible());
    QVERIFY(panel->grabWindow().save(artifact(QStringLiteral("indicator_no_speech.png"))));
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), IndicatorPanel::messageMs + 2000);

    // The next dictation starts from a recording panel again.
    QCOMPARE(awaitTask(indicator.showTopCenter()), true);
    QCOMPARE(panel->title(), QStringLiteral("Quillet recording"));
    QVERIFY(item("levelBars")->isVisible());
    QCOMPARE(awaitTask(indicator.hide()), true);
}

QTEST_MAIN(TestIndicatorTray)
#include "tst_indicator_tray.moc"
