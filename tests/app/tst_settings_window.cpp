// The real settings window beside the real main window, with the real host,
// on the harness's X server (openbox, tray) and sound server, driven with
// real mouse and key events from xdotool: opened from the main window's
// button and from the tray, every page in light and dark (screenshots), the
// initial page names, both banners, the voice detection slider, the language
// list under a German locale, a model the local repository does not have
// (the previous model stays in use, the page says why), a model switch that
// fetches a second model from a local repository after which a dictation
// uses it, and a hotkey change the main window registers at once. The
// dictionary saved to a file through its own save dialog, and a read-only
// folder refused there with the reason.

#include "app/app_entry.h"
#include "core/hotkey/hotkey_providers.h"
#include "core/whisper/whisper_providers.h"
#include "features/recording/providers/recording_providers.h"
#include "features/settings/controllers/domain_page_view_model.h"
#include "features/settings/providers/settings_providers.h"
#include "features/transcription/providers/transcription_providers.h"
#include "host/linux/linux_host.h"
#include "host/linux/tray_menu.h"
#include "platform/channels/channel_messenger.h"
#include "platform/macos/multi_window.h"
#include "shared/utils/app_config.h"
#include "shared/utils/app_logger.h"
#include "shared/utils/log_text.h"
#include "support/await_task.h"
#include "support/main_window_start.h"
#include "support/model_catalog_file.h"
#include "support/model_repository_server.h"
#include "support/small_disk.h"
#include "support/window_test_items.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>
#include <QQuickItem>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

const QString hotkey = QStringLiteral("ctrl+alt+d"); // alt+space belongs to the window manager

QString screensFolder()
{
    const QString folder = qEnvironmentVariable(
        "QUILLET_SCREENS", qEnvironmentVariable("QUILLET_TEST_ARTIFACTS", QDir::tempPath()) +
                               QStringLiteral("/settings-window"));
    QDir().mkpath(folder);
    return folder;
}

bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// Scrolls the page that holds `item` so that all of it is in view, as a
// person scrolls before clicking; pages grow past the window's height.
void scrollIntoView(QQuickItem *item)
{
    for (QQuickItem *parent = item->parentItem(); parent; parent = parent->parentItem()) {
        if (!parent->inherits("QQuickFlickable"))
            continue;
        const QQuickItem *content = parent->property("contentItem").value<QQuickItem *>();
        const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
        const qreal contentY = parent->property("contentY").toReal();
        if (top < contentY || top + item->height() > contentY + parent->height()) {
            const qreal most = std::max(0.0, parent->property("contentHeight").toReal() - parent->height());
            parent->setProperty("contentY", std::clamp(top - 16, 0.0, most));
            QTest::qWait(100); // drawn where it now is
        }
        return;
    }
}

// A real click in the middle of `item` (or at `at`, in its coordinates).
bool click(QQuickItem *item, std::optional<QPointF> at = std::nullopt)
{
    if (!item)
        return false;
    scrollIntoView(item);
    const QPoint global =
        item->mapToGlobal(at.value_or(QPointF(item->width() / 2, item->height() / 2))).toPoint();
    return xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

bool key(const QString &keys)
{
    return xdotool({QStringLiteral("key"), keys});
}

bool screenshot(const QString &name)
{
    return QProcess::execute(QStringLiteral("import"),
                             {QStringLiteral("-window"), QStringLiteral("root"),
                              screensFolder() + QLatin1Char('/') + name + QStringLiteral(".png")}) == 0;
}

// By object name, through the visual tree: a repeater's items have no object
// parent, so findChild does not see them.
QQuickItem *itemIn(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = itemIn(child, name))
            return found;
    }
    return nullptr;
}

// From the window's root: popups live in its overlay, beside the content.
QQuickItem *item(QQuickWindow *window, const QString &name)
{
    if (!window)
        return nullptr;
    QQuickItem *root = window->contentItem();
    while (root->parentItem())
        root = root->parentItem();
    return itemIn(root, name);
}

// The resident set of this process, in MiB.
double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

} // namespace

class TestSettingsWindow : public QObject {
    Q_OBJECT

public:
    // Before the application and its threads: the read-only folder's mount
    // namespace.
    static void initMain() { SmallDisk::isolateMounts(); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void opensFromTheMainWindowsButton();
    void openingItKeepsTheLogLevel();
    void opensFromTheTray();
    void everyPageInLightAndDark_data();
    void everyPageInLightAndDark();
    void initialPageNames_data();
    void initialPageNames();
    void bothBanners();
    void sliderPercentagesReachTheMainWindow();
    void spaceSwitchReachesTheMainWindow();
    void dictionarySavesToAFile();
    void languageListInGerman();
    void modelThatCannotBeDownloadedLeavesThePreviousOneInUse();
    void modelSwitchFetchesTheModelAndTheNextDictationUsesIt();
    void hotkeyChangeIsRegisteredAtOnce();
    void resetReachesTheMainWindow();

private:
    Registry &mainRegistry() { return m_entry->mainApp()->registry(); }
    SettingsWindowApp *settingsApp() const
    {
        return m_entry->settingsWindows().empty() ? nullptr : m_entry->settingsWindows().back().get();
    }
    QQuickWindow *settingsWindow() const { return settingsApp() ? settingsApp()->window() : nullptr; }
    QQuickItem *settingsItem(const QString &name) const { return item(settingsWindow(), name); }
    bool openFromButton();
    void closeSettings();
    bool showPage(const QString &label, const QString &key);
    QString currentPageName() const;
    void writeSettings(const QJsonObject &changes);
    SettingsState mainSettings() { return mainRegistry().read(settingsNotifierProvider); }

    QTemporaryDir m_folder;
    QJsonObject m_baseSettings;
    std::unique_ptr<ModelRepositoryServer> m_repository;
    std::unique_ptr<LinuxHost> m_host;
    std::unique_ptr<AppEntry> m_entry;
    QQuickWindow *m_main = nullptr;
};

void TestSettingsWindow::initTestCase()
{
    // As the program starts: the production environment, then the log, at
    // the level it has without QUILLET_LOG_LEVEL.
    qunsetenv("QUILLET_LOG_LEVEL");
    AppConfig::instance().setEnvironment(Environment::production);
    AppLogger::init();
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // The language list's star follows the desktop's language.
    QCOMPARE(QLocale::system().language(), QLocale::German);

    // "base" is in place; "small", another generated model saying something
    // else, waits in the local repository.
    // Real-sized models may be given to see the memory a switch takes.
    const QString models = qEnvironmentVariable("QUILLET_TEST_MODELS");
    const QString first =
        qEnvironmentVariable("QUILLET_SWITCH_FIRST_MODEL", models + QStringLiteral("/ggml-test-chain.bin"));
    const QString second = qEnvironmentVariable("QUILLET_SWITCH_SECOND_MODEL",
                                                models + QStringLiteral("/ggml-test-chain-second.bin"));
    const QString installed =
        qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Quillet/models/whisper");
    const QString repository = m_folder.filePath(QStringLiteral("repository"));
    QVERIFY(QDir().mkpath(installed) && QDir().mkpath(repository));
    QVERIFY(QFile::copy(first, installed + QStringLiteral("/ggml-base.bin")));
    QVERIFY(QFile::copy(second, repository + QStringLiteral("/ggml-small.bin")));
    const QString catalog = m_folder.filePath(QStringLiteral("catalog.json"));
    QVERIFY(writeModelCatalog(catalog, {{QStringLiteral("base"), first}, {QStringLiteral("small"), second}}));
    m_repository = std::make_unique<ModelRepositoryServer>(repository);
    QVERIFY(m_repository->listen());
    qputenv("QUILLET_MODEL_CATALOG", catalog.toUtf8());
    qputenv("QUILLET_MODEL_REPOSITORY", m_repository->baseUrl().toUtf8());

    m_baseSettings = QJsonDocument::fromJson(SettingsState{}.toJson().toUtf8()).object();
    m_baseSettings.insert(QStringLiteral("hotkey"), hotkey);
    m_baseSettings.insert(QStringLiteral("themeMode"), QStringLiteral("light"));
    writeSettings({});

    m_host = std::make_unique<LinuxHost>();
    m_host->install(ChannelMessenger::instance());
    m_entry = std::make_unique<AppEntry>();
    QString failure;
    m_main = startMainWindow(*m_entry, &failure);
    QVERIFY2(m_main, qPrintable(failure));
    QTRY_VERIFY(item(m_main, "settingsToolButton") && item(m_main, "settingsToolButton")->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(mainRegistry().read(hotkeyManagerProvider)->registeredHotkey(),
                              std::optional<QString>(hotkey), 10000);
}

void TestSettingsWindow::cleanupTestCase()
{
    m_entry.reset();
    m_host.reset();
}

void TestSettingsWindow::cleanup()
{
    closeSettings();
}

void TestSettingsWindow::writeSettings(const QJsonObject &changes)
{
    QJsonObject json = m_baseSettings;
    for (auto it = changes.begin(); it != changes.end(); ++it)
        json.insert(it.key(), it.value());
    QSettings file(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillet"),
                   QStringLiteral("Quillet"));
    file.setValue(QStringLiteral("app_settings"), QString::fromUtf8(QJsonDocument(json).toJson()));
    file.sync();
}

bool TestSettingsWindow::openFromButton()
{
    // The gear waits while a dictation is still being turned into text (a
    // previous case may have just stopped one), and that dictation's notice
    // at the top of the screen may lie over it until its time is over.
    if (!QTest::qWaitFor(
            [this] {
                return item(m_main, "settingsButton") && item(m_main, "settingsButton")->isEnabled() &&
                       !m_host->indicator().panel().isVisible();
            },
            60000))
        return false;
    if (!click(item(m_main, "settingsButton")))
        return false;
    if (!QTest::qWaitFor([this] { return settingsWindow() && settingsWindow()->isExposed(); }, 10000))
        return false;
    if (!QTest::qWaitFor([this] { return settingsItem(QStringLiteral("page_overview")) != nullptr; }, 5000))
        return false;
    // The window manager places the window after mapping it: clicks go
    // where it finally is.
    QPoint placed;
    return QTest::qWaitFor(
        [&] {
            const QPoint now = settingsWindow()->mapToGlobal(QPoint(0, 0));
            const bool still = now == placed;
            placed = now;
            QTest::qWait(150);
            return still && settingsWindow()->isActive();
        },
        5000);
}

void TestSettingsWindow::closeSettings()
{
    if (QQuickWindow *window = settingsWindow())
        window->close();
    QTRY_VERIFY(m_entry->settingsWindows().empty());
    QTRY_VERIFY(MultiWindow::instance().windows().isEmpty());
}

QString TestSettingsWindow::currentPageName() const
{
    QQuickItem *stack = settingsItem(QStringLiteral("pageStack"));
    auto *page = stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
    return page ? page->objectName() : QString();
}

bool TestSettingsWindow::showPage(const QString &label, const QString &key)
{
    QQuickItem *row = settingsItem(QStringLiteral("sidebar_") + label);
    if (!click(row)) {
        fprintf(stderr, "no sidebar row %s (%p)\n", qPrintable(label), static_cast<void *>(row));
        return false;
    }
    if (!QTest::qWaitFor([&] { return currentPageName() == QStringLiteral("page_") + key; }, 5000)) {
        fprintf(stderr, "no page %s, still %s\n", qPrintable(key), qPrintable(currentPageName()));
        return false;
    }
    // Past the 200 ms cross-fade: a page in transition takes no clicks.
    QElapsedTimer fading;
    fading.start();
    const bool settled = QTest::qWaitFor(
        [&] { return !settingsItem(QStringLiteral("pageStack"))->property("busy").toBool(); }, 5000);
    fprintf(stderr, "page %s settled %d after %lld ms\n", qPrintable(key), settled, fading.elapsed());
    return settled;
}

// The settings window re-opens the log for itself: the level stays the one
// the program started with, so the user's words stay out of it.
void TestSettingsWindow::openingItKeepsTheLogLevel()
{
    const QString words = QStringLiteral("what the user said into the microphone");
    const QString counted = QStringLiteral("(%1 characters)").arg(words.size());
    QCOMPARE(LogText::quoted(words), counted);
    QVERIFY(openFromButton());
    QCOMPARE(AppConfig::instance().environment(), Environment::production);
    QCOMPARE(LogText::quoted(words), counted);

    AppLogger::debug(QStringLiteral("Debug line after the settings opened"));
    QVERIFY(AppLogger::logFilePath());
    QFile log(*AppLogger::logFilePath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(!log.readAll().contains("Debug line after the settings opened"));
}

void TestSettingsWindow::opensFromTheMainWindowsButton()
{
    QVERIFY(openFromButton());
    QQuickWindow *window = settingsWindow();
    QCOMPARE(window->title(), QStringLiteral("Quillet Settings"));
    QCOMPARE(window->size(), QSize(1000, 700));
    QCOMPARE(window->minimumSize(), QSize(700, 500));
    QCOMPARE(currentPageName(), QStringLiteral("page_overview"));
    QCOMPARE(settingsItem(QStringLiteral("sidebarVersion"))->property("text").toString(),
             QStringLiteral("Quillet v0.1.0"));

    // A second click brings the same window forward.
    QVERIFY(click(item(m_main, "settingsButton")));
    QTest::qWait(500);
    QCOMPARE(m_entry->settingsWindows().size(), size_t(1));

    // The size it had is the size it opens with next time.
    window->resize(800, 600);
    QTRY_COMPARE(window->size(), QSize(800, 600));
    closeSettings();
    QVERIFY(openFromButton());
    QCOMPARE(settingsWindow()->size(), QSize(800, 600));
    settingsWindow()->resize(1000, 700);
    QTRY_COMPARE(settingsWindow()->size(), QSize(1000, 700));
}

void TestSettingsWindow::opensFromTheTray()
{
    TrayMenu *tray = m_host->tray();
    QVERIFY(tray);
    const QRect icon = tray->icon().geometry();
    QVERIFY2(icon.isValid(), "the harness's tray shows the icon");
    QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(icon.center().x()),
                     QString::number(icon.center().y()), QStringLiteral("click"), QStringLiteral("3")}));
    QMenu &menu = tray->menu();
    QTRY_VERIFY(menu.isVisible());
    QAction *settings = nullptr;
    for (QAction *action : menu.actions()) {
        if (action->text().startsWith(QStringLiteral("Settings")))
            settings = action;
    }
    QVERIFY(settings);
    const QPoint at = menu.mapToGlobal(menu.actionGeometry(settings).center());
    QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                     QStringLiteral("click"), QStringLiteral("1")}));
    QTRY_VERIFY_WITH_TIMEOUT(settingsWindow() && settingsWindow()->isExposed(), 10000);
    QTRY_COMPARE(currentPageName(), QStringLiteral("page_overview"));
}

void TestSettingsWindow::everyPageInLightAndDark_data()
{
    QTest::addColumn<QString>("theme");
    QTest::newRow("light") << "light";
    QTest::newRow("dark") << "dark";
}

void TestSettingsWindow::everyPageInLightAndDark()
{
    QFETCH(QString, theme);
    QVERIFY(openFromButton());
    // The theme chosen as a person would, on the Additional page.
    QVERIFY(showPage(QStringLiteral("Additional"), QStringLiteral("additional")));
    QVERIFY(click(settingsItem(QStringLiteral("themeSegment_") + theme)));
    QTRY_COMPARE(settingsApp()->theme()->dark(), theme == QLatin1String("dark"));
    // The main window follows.
    QTRY_COMPARE(mainSettings().themeMode, theme);
    QTest::qWait(300); // the background eases over 200 ms

    const QList<QPair<QString, QString>> pages{{"Overview", "overview"},     {"Domain", "transcription"},
                                               {"Audio", "audio"},           {"AI Model", "model"},
                                               {"Additional", "additional"}, {"About", "about"}};
    for (const auto &[label, key] : pages) {
        QVERIFY2(showPage(label, key), qPrintable(label));
        QQuickItem *mark = nullptr;
        for (QQuickItem *candidate :
             settingsItem(QStringLiteral("sidebar_") + label)->findChildren<QQuickItem *>()) {
            if (candidate->objectName() == QLatin1String("currentMark"))
                mark = candidate;
        }
        QVERIFY(mark && mark->isVisible());
        QVERIFY(screenshot(QStringLiteral("%1-%2").arg(key, theme)));
    }
    // The Overview's cards read what is stored.
    QVERIFY(showPage(QStringLiteral("Overview"), QStringLiteral("overview")));
    QCOMPARE(settingsApp()->pages()->generalPage()->theme(),
             theme == QLatin1String("dark") ? QStringLiteral("Dark") : QStringLiteral("Light"));
    // A card's click opens its page.
    QVERIFY(click(settingsItem(QStringLiteral("modelCard"))));
    QTRY_COMPARE(currentPageName(), QStringLiteral("page_model"));
}

void TestSettingsWindow::initialPageNames_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("page");
    QTest::newRow("hotkey") << "settings:hotkey"
                            << "page_additional";
    QTest::newRow("About") << "settings:About"
                           << "page_about";
    QTest::newRow("audio") << "settings:audio"
                           << "page_audio";
    QTest::newRow("foo") << "settings:foo"
                         << "page_overview";
    QTest::newRow("none") << "settings"
                          << "page_overview";
}

void TestSettingsWindow::initialPageNames()
{
    QFETCH(QString, argument);
    QFETCH(QString, page);
    const int id = awaitTask(MultiWindow::instance().createWindow(argument));
    QVERIFY(id > 0);
    QTRY_VERIFY_WITH_TIMEOUT(settingsWindow() && settingsWindow()->isExposed(), 10000);
    QTRY_COMPARE(currentPageName(), page);
    QTest::qWait(300);
    QCOMPARE(currentPageName(), page);
}

void TestSettingsWindow::bothBanners()
{
    // A stored model the catalog does not know, and a microphone that is gone.
    writeSettings({{"selectedModel", "huge"},
                   {"selectedMicrophoneId", "alsa_input.unplugged-headset"},
                   {"selectedMicrophoneName", "Headset"}});
    QVERIFY(openFromButton());
    QQuickItem *errors = settingsItem(QStringLiteral("errorBanner"));
    QQuickItem *warnings = settingsItem(QStringLiteral("warningBanner"));
    QTRY_VERIFY(errors->isVisible());
    QTRY_VERIFY(warnings->isVisible());
    QCOMPARE(settingsApp()->pages()->frame()->errors(),
             QStringList{QStringLiteral("Invalid model selected: huge")});
    QCOMPARE(settingsApp()->pages()->frame()->warnings().size(), 1);
    QVERIFY(settingsApp()->pages()->frame()->warnings().first().contains(
        QStringLiteral("“Headset” is not connected")));
    QVERIFY(screenshot(QStringLiteral("banners")));

    // The Audio page shows the default, with the same note.
    QVERIFY(showPage(QStringLiteral("Audio"), QStringLiteral("audio")));
    QTRY_VERIFY(settingsItem(QStringLiteral("missingDeviceNote"))->isVisible());
    QCOMPARE(settingsItem(QStringLiteral("microphoneBox"))->property("currentText").toString(),
             QStringLiteral("Default Microphone"));
    QVERIFY(screenshot(QStringLiteral("audio-missing-microphone")));
    closeSettings();

    // Only the error: only the red banner.
    writeSettings({{"selectedModel", "huge"}});
    QVERIFY(openFromButton());
    QTRY_VERIFY(settingsItem(QStringLiteral("errorBanner"))->isVisible());
    QTest::qWait(300);
    QVERIFY(!settingsItem(QStringLiteral("warningBanner"))->isVisible());
    closeSettings();
    writeSettings({{"themeMode", mainSettings().themeMode}});
}

void TestSettingsWindow::sliderPercentagesReachTheMainWindow()
{
    QVERIFY(openFromButton());
    QVERIFY(showPage(QStringLiteral("Additional"), QStringLiteral("additional")));
    QQuickItem *slider = settingsItem(QStringLiteral("sensitivitySlider"));
    QQuickItem *text = settingsItem(QStringLiteral("sensitivityText"));
    QVERIFY(slider && text);
    const auto handleX = [slider](double value) {
        const double left = slider->property("leftPadding").toDouble();
        const double available = slider->property("availableWidth").toDouble();
        return left + value * available;
    };
    for (const auto &[value, shown] :
         QList<QPair<double, QString>>{{0.3, "30%"}, {1.0, "100%"}, {0.0, "0%"}}) {
        QVERIFY(click(slider, QPointF(handleX(value), slider->height() / 2)));
        QTRY_COMPARE(text->property("text").toString(), shown);
        // Stored, announced, and the main window has it.
        QTRY_COMPARE(mainSettings().voiceDetectionSensitivity, value);
    }
    // Dragging across: each step on the way reaches the main window.
    const QPoint from = slider->mapToGlobal(QPointF(handleX(0.0), slider->height() / 2)).toPoint();
    QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                     QStringLiteral("mousedown"), QStringLiteral("1")}));
    for (int step = 1; step <= 5; ++step) {
        const QPoint at = slider->mapToGlobal(QPointF(handleX(step / 10.0), slider->height() / 2)).toPoint();
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}));
        QTRY_COMPARE(text->property("text").toString(), QStringLiteral("%1%").arg(step * 10));
        QTRY_COMPARE(mainSettings().voiceDetectionSensitivity, step / 10.0);
    }
    QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    QVERIFY(screenshot(QStringLiteral("slider-50")));
}

// "Add a space after each dictation": on by default; a click stores it and
// the main window, which pastes, has it at once. The switch takes the
// keyboard focus with the window's ring around it.
void TestSettingsWindow::spaceSwitchReachesTheMainWindow()
{
    QVERIFY(mainSettings().addSpaceAfterDictation);
    QVERIFY(openFromButton());
    QVERIFY(showPage(QStringLiteral("Additional"), QStringLiteral("additional")));
    QQuickItem *toggle = settingsItem(QStringLiteral("addSpaceSwitch"));
    QVERIFY(toggle);
    QVERIFY(toggle->property("checked").toBool());
    QVERIFY(click(toggle));
    QTRY_VERIFY(!toggle->property("checked").toBool());
    QTRY_VERIFY(!mainSettings().addSpaceAfterDictation);
    QVERIFY(screenshot(QStringLiteral("additional-space-off")));
    QVERIFY(click(toggle));
    QTRY_VERIFY(mainSettings().addSpaceAfterDictation);

    QQuickWindow *window = settingsWindow();
    auto *ring = window->findChild<QQuickItem *>(QStringLiteral("focusRing"));
    QVERIFY(ring);
    QVERIFY(!ring->isVisible()); // a click gives no ring
    window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window));
    bool reached = false;
    for (int press = 0; press < 40 && !reached; ++press) {
        QTest::keyClick(window, Qt::Key_Tab);
        QQuickItem *focused = window->activeFocusItem();
        if (!focused || !focused->property("visualFocus").toBool())
            continue;
        QTRY_VERIFY(ring->isVisible());
        QTRY_VERIFY2(
            ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()))
                .contains(focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()))),
            qPrintable(focused->objectName()));
        reached = focused == toggle;
    }
    QVERIFY(reached);
    // Drawn in the ring's colour at its left edge, half-way down.
    QTest::qWait(300);
    auto *outline = ring->findChild<QQuickItem *>(QStringLiteral("focusRingOutline"));
    QVERIFY(outline);
    const QColor colour = outline->property("border").value<QObject *>()->property("color").value<QColor>();
    const QImage shot = window->grabWindow();
    const QPoint edge =
        (ring->mapToScene(QPointF(1, ring->height() / 2)) * window->devicePixelRatio()).toPoint();
    const QColor seen = shot.pixelColor(edge);
    QVERIFY2(std::abs(seen.red() - colour.red()) + std::abs(seen.green() - colour.green()) +
                     std::abs(seen.blue() - colour.blue()) <=
                 24,
             qPrintable(seen.name() + QStringLiteral(" vs ") + colour.name()));
    QVERIFY(screenshot(QStringLiteral("additional-focus-ring")));
}

void TestSettingsWindow::languageListInGerman()
{
    QVERIFY(openFromButton());
    QVERIFY(showPage(QStringLiteral("AI Model"), QStringLiteral("model")));
    QQuickItem *box = settingsItem(QStringLiteral("languageBox"));
    QVERIFY(box);
    QVERIFY(click(box));
    QTRY_VERIFY(box->property("popup").value<QObject *>()->property("opened").toBool());
    QTest::qWait(300);
    QVERIFY(screenshot(QStringLiteral("language-list-de")));
    const QVariantList languages = settingsApp()->pages()->modelPage()->languages();
    QCOMPARE(languages.size(), 101);
    QStringList first;
    for (int i = 0; i < 4; ++i)
        first.append(languages.at(i).toMap().value(QStringLiteral("label")).toString());
    QCOMPARE(first,
             (QStringList{"Auto-detect", "German (Deutsch) ★", "Afrikaans (Afrikaans)", "Albanian (Shqip)"}));

    // The starred row, chosen by keyboard from "Auto-detect" (the list
    // closed: the pointer over the open list would move its highlight).
    QVERIFY(key(QStringLiteral("Escape")));
    QTRY_VERIFY(!box->property("popup").value<QObject *>()->property("visible").toBool());
    QVERIFY(box->hasActiveFocus());
    QVERIFY(key(QStringLiteral("Down")));
    QTRY_COMPARE(settingsApp()->pages()->modelPage()->selectedLanguage(), QStringLiteral("de"));
    QTRY_COMPARE(mainSettings().selectedLanguage, QStringLiteral("de"));
    QCOMPARE(box->property("currentText").toString(), QStringLiteral("German (Deutsch) ★"));
}

void TestSettingsWindow::modelThatCannotBeDownloadedLeavesThePreviousOneInUse()
{
    const std::shared_ptr<WhisperService> whisper = mainRegistry().read(whisperServiceProvider);
    QVERIFY(whisper->loadedModelPath().value_or(QString()).endsWith(QStringLiteral("ggml-base.bin")));
    QVERIFY(openFromButton());
    QVERIFY(showPage(QStringLiteral("AI Model"), QStringLiteral("model")));
    QQuickItem *box = settingsItem(QStringLiteral("modelBox"));
    QVERIFY(click(box));
    QTRY_VERIFY(box->property("popup").value<QObject *>()->property("opened").toBool());
    QVERIFY(key(QStringLiteral("Escape")));
    QTRY_VERIFY(!box->property("popup").value<QObject *>()->property("visible").toBool());
    // "Tiny (Fastest)", the row above "Base (Recommended)": the local
    // repository answers 404 for it, three times.
    QVERIFY(key(QStringLiteral("Up")));

    QQuickItem *problem = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (problem = settingsItem(QStringLiteral("modelSwitchError"))) && problem->isVisible(), 60000);
    // The failure closed the dialog (its items leave the overlay with it).
    QTRY_VERIFY(!settingsItem(QStringLiteral("dialogTitle")) ||
                !settingsItem(QStringLiteral("dialogTitle"))->isVisible());
    QCOMPARE(settingsItem(QStringLiteral("modelSwitchErrorTitle"))->property("text").toString(),
             QStringLiteral("Could not switch to Tiny (Fastest)"));
    const QString reason = settingsItem(QStringLiteral("modelSwitchErrorText"))->property("text").toString();
    QVERIFY2(reason.contains(QStringLiteral("Failed to download model: HTTP 404")), qPrintable(reason));
    QCOMPARE(box->property("currentText").toString(), QStringLiteral("Base (Recommended)"));
    const auto badge = [this](const QString &model) {
        return settingsItem(QStringLiteral("modelRow_") + model)
            ->findChild<QQuickItem *>(QStringLiteral("activeBadge"))
            ->isVisible();
    };
    QVERIFY(badge(QStringLiteral("base")));
    QVERIFY(!badge(QStringLiteral("tiny")));
    QVERIFY(nextFrame(settingsWindow()));
    QVERIFY(screenshot(QStringLiteral("model-switch-failed")));

    // The main window dictates on with "base" and says so, with no error screen.
    QCOMPARE(mainSettings().selectedModel, QStringLiteral("base"));
    QVERIFY(whisper->loadedModelPath().value_or(QString()).endsWith(QStringLiteral("ggml-base.bin")));
    QCOMPARE(m_main->property("initialization").value<QObject *>()->property("status").toString(),
             QStringLiteral("Ready"));
    TrayMenu *tray = m_host->tray();
    QVERIFY(tray);
    QCOMPARE(tray->modelLine()->text(), QStringLiteral("Model: base"));
    QVERIFY(tray->action(QStringLiteral("onStartRecording"))->isEnabled());
}

void TestSettingsWindow::modelSwitchFetchesTheModelAndTheNextDictationUsesIt()
{
    const std::shared_ptr<WhisperService> whisper = mainRegistry().read(whisperServiceProvider);
    QVERIFY(whisper->loadedModelPath().value_or(QString()).endsWith(QStringLiteral("ggml-base.bin")));
    QVERIFY(openFromButton());
    QVERIFY(showPage(QStringLiteral("AI Model"), QStringLiteral("model")));
    const double before = residentMiB();
    // The download waits a moment, long enough to see the dialog.
    m_repository->script({{ModelRepositoryServer::Mode::delayHeaders, 0, 2500}});
    QQuickItem *box = settingsItem(QStringLiteral("modelBox"));
    QVERIFY(click(box));
    QTRY_VERIFY(box->property("popup").value<QObject *>()->property("opened").toBool());
    QTest::qWait(200);
    QVERIFY(screenshot(QStringLiteral("model-list")));
    // "Small (High Accuracy)" is the row below "Base (Recommended)".
    QVERIFY(key(QStringLiteral("Escape")));
    QTRY_VERIFY(!box->property("popup").value<QObject *>()->property("visible").toBool());
    QVERIFY(key(QStringLiteral("Down")));

    // The dialog's items join the window's overlay once it opens.
    QQuickItem *dialogTitle = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (dialogTitle = settingsItem(QStringLiteral("dialogTitle"))) && dialogTitle->isVisible(), 5000);
    QTRY_COMPARE(dialogTitle->property("text").toString(), QStringLiteral("Downloading Model"));
    QVERIFY(settingsItem(QStringLiteral("dialogProgress"))->isVisible());
    QTest::qWait(400); // the dialog's opening transition
    QVERIFY(screenshot(QStringLiteral("model-download-dialog")));
    // Done: the dialog closes by itself; the main window loads the model.
    QTRY_VERIFY_WITH_TIMEOUT(!dialogTitle->isVisible(), 60000);
    QCOMPARE(mainSettings().selectedModel, QStringLiteral("small"));
    QTRY_VERIFY_WITH_TIMEOUT(
        whisper->loadedModelPath().value_or(QString()).endsWith(QStringLiteral("ggml-small.bin")), 60000);
    QCOMPARE(mainRegistry().read(whisperServiceProvider), whisper); // the same recogniser
    QVERIFY(!settingsApp()->registry().isBuilt(whisperServiceProvider));
    QTRY_COMPARE_WITH_TIMEOUT(
        m_main->property("initialization").value<QObject *>()->property("status").toString(),
        QStringLiteral("Ready"), 60000);
    QVERIFY(settingsItem(QStringLiteral("modelRow_small"))
                ->findChild<QQuickItem *>(QStringLiteral("activeBadge"))
                ->isVisible());
    QVERIFY(screenshot(QStringLiteral("model-small-active")));
    const double after = residentMiB();
    qInfo("Process memory (VmRSS) before the switch %.1f MiB, after %.1f MiB", before, after);

    // A dictation in the main window now speaks with the second model.
    const QString speech = m_folder.filePath(QStringLiteral("speech.wav"));
    QVERIFY(QProcess::execute(QStringLiteral("espeak-ng"),
                              {QStringLiteral("-w"), speech, QStringLiteral("Testing the new model.")}) == 0);
    HomePageViewModel *page = m_entry->mainApp()->homePage();
    QTRY_COMPARE(page->primaryAction(), HomePageViewModel::PrimaryAction::Start);
    page->startRecording();
    QTRY_COMPARE_WITH_TIMEOUT(page->recordingStatus(), HomePageViewModel::RecordingStatus::Recording, 10000);
    // Played while the event loop runs: the capture is read as it comes.
    QProcess player;
    player.start(QStringLiteral("paplay"),
                 {QStringLiteral("--device=") + qEnvironmentVariable("QUILLET_TEST_SINK"), speech});
    QVERIFY(player.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return player.state() == QProcess::NotRunning; }, 30000));
    QCOMPARE(player.exitCode(), 0);
    QTest::qWait(300);
    page->stopRecording();
    QTRY_COMPARE_WITH_TIMEOUT(page->transcribedText(), QStringLiteral("second model speaking"), 60000);
}

void TestSettingsWindow::hotkeyChangeIsRegisteredAtOnce()
{
    QVERIFY(openFromButton());
    QVERIFY(showPage(QStringLiteral("Additional"), QStringLiteral("additional")));
    QVERIFY(click(settingsItem(QStringLiteral("hotkeyField"))));
    QTRY_COMPARE(settingsApp()->pages()->additionalPage()->hotkeyCapture()->state(),
                 HotkeyCaptureController::State::Capturing);
    QVERIFY(key(QStringLiteral("ctrl+shift+k")));
    const QString changed = QStringLiteral("ctrl+shift+k");
    const std::shared_ptr<HotkeyManager> hotkeys = mainRegistry().read(hotkeyManagerProvider);
    QTRY_COMPARE_WITH_TIMEOUT(hotkeys->registeredHotkey(), std::optional<QString>(changed), 10000);
    QTRY_COMPARE(mainSettings().hotkey, changed);
    QVERIFY(screenshot(QStringLiteral("hotkey-changed")));

    // The new combination starts a dictation in the main window at once.
    HomePageViewModel *page = m_entry->mainApp()->homePage();
    QVERIFY(key(changed));
    QTRY_COMPARE_WITH_TIMEOUT(page->recordingStatus(), HomePageViewModel::RecordingStatus::Recording, 10000);
    QVERIFY(key(changed));
    QTRY_VERIFY_WITH_TIMEOUT(page->recordingStatus() != HomePageViewModel::RecordingStatus::Recording, 10000);
}

void TestSettingsWindow::resetReachesTheMainWindow()
{
    writeSettings(
        {{"hotkey", "ctrl+shift+j"}, {"selectedLanguage", "fr"}, {"voiceDetectionSensitivity", 0.8}});
    QVERIFY(openFromButton());
    QVERIFY(click(settingsItem(QStringLiteral("resetAllButton"))));
    QQuickItem *confirm = nullptr;
    QTRY_VERIFY((confirm = settingsItem(QStringLiteral("resetConfirm"))) && confirm->isVisible());
    QTest::qWait(400); // the dialog's opening transition
    QVERIFY(screenshot(QStringLiteral("reset-dialog")));
    QVERIFY(click(confirm));
    QQuickItem *notice = nullptr;
    QTRY_VERIFY((notice = settingsItem(QStringLiteral("resetNoticeText"))) && notice->isVisible());
    QCOMPARE(notice->property("text").toString(), QStringLiteral("Settings reset to defaults"));
    // Nothing stored any more; the main window has reloaded: the defaults,
    // with the desktop's language, and the default hotkey handed over.
    QTRY_COMPARE(mainSettings().hotkey, QStringLiteral("option+space"));
    QTRY_COMPARE(mainSettings().selectedLanguage, QStringLiteral("de"));
    QCOMPARE(mainSettings().voiceDetectionSensitivity, 0.5);
    QCOMPARE(settingsApp()->pages()->generalPage()->hotkey(), QStringLiteral("Alt+Space"));
}

// "Save to File…" asks for a name in Documents, writes the entries there
// and says so; a read-only folder chosen with "Choose…" is refused in the
// dialog with the system's reason, and nothing is written.
void TestSettingsWindow::dictionarySavesToAFile()
{
    const QString home = qEnvironmentVariable("HOME");
    const QString documents = home + QStringLiteral("/Documents");
    const QString locked = home + QStringLiteral("/Locked");
    QVERIFY(QDir().mkpath(documents) && QDir().mkpath(locked));
    const ReadOnlyFolder readOnly(locked);
    if (!readOnly.isValid())
        QSKIP("no way to make a folder read-only here");
    QVERIFY(openFromButton());
    QVERIFY(showPage(QStringLiteral("Domain"), QStringLiteral("transcription")));
    DomainPageViewModel *page = settingsApp()->pages()->domainPage();
    page->addTerm(QStringLiteral("Kubernetes"), QStringLiteral("koo-ber-net-eez"));
    page->addTerm(QStringLiteral("Grafana"), QString());
    QTRY_COMPARE(page->entryCount(), 2);
    QTRY_VERIFY(!page->busy());

    QVERIFY(click(settingsItem(QStringLiteral("exportButton"))));
    QQuickItem *toFile = nullptr;
    QTRY_VERIFY((toFile = settingsItem(QStringLiteral("exportToFileButton"))) && toFile->isVisible());
    auto *exportDialog = settingsWindow()->findChild<QObject *>(QStringLiteral("exportDialog"));
    QVERIFY(exportDialog);
    QTRY_VERIFY(exportDialog->property("opened").toBool()); // its opening transition over
    QVERIFY(click(toFile));
    QQuickItem *name = nullptr;
    QTRY_VERIFY((name = settingsItem(QStringLiteral("exportFileNameField"))) && name->hasActiveFocus());
    QCOMPARE(name->property("text").toString(), QStringLiteral("dictionary.json"));
    QCOMPARE(settingsItem(QStringLiteral("exportFolderText"))->property("text").toString(),
             QStringLiteral("~/Documents"));
    QQuickItem *save = settingsItem(QStringLiteral("exportSaveButton"));
    QVERIFY(save->isEnabled());
    // Typed over the offered name, whose extension stays.
    QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                     QStringLiteral("my terms")}));
    QTRY_COMPARE(name->property("text").toString(), QStringLiteral("my terms.json"));
    QVERIFY(nextFrame(settingsWindow()));
    QVERIFY(screenshot(QStringLiteral("dictionary-save-dialog")));
    QVERIFY(click(save));
    const QString file = documents + QStringLiteral("/my terms.json");
    QTRY_VERIFY(QFileInfo::exists(file));
    QTRY_VERIFY(!name->isVisible());
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    QCOMPARE(QString::fromUtf8(bytes), page->exportText());
    QStringList terms;
    for (const QJsonValue &entry : QJsonDocument::fromJson(bytes).array())
        terms.append(entry.toObject().value(QStringLiteral("term")).toString());
    QCOMPARE(terms, (QStringList{"Kubernetes", "Grafana"}));
    QTRY_VERIFY(settingsItem(QStringLiteral("pageMessage"))->isVisible());
    QCOMPARE(settingsItem(QStringLiteral("pageMessageText"))->property("text").toString(),
             QStringLiteral("Exported 2 terms to my terms.json"));

    // A folder nothing can be written into, chosen as a person would.
    QVERIFY(click(toFile));
    QTRY_VERIFY(name->isVisible() && name->hasActiveFocus());
    QVERIFY(click(settingsItem(QStringLiteral("exportChooseFolderButton"))));
    auto *chooser = settingsWindow()->findChild<QObject *>(QStringLiteral("exportFolderDialog"));
    QVERIFY(chooser);
    QTRY_VERIFY(chooser->property("visible").toBool());
    // It opens in Documents; up to the home folder by its path bar, then the row.
    QQuickItem *homeCrumb = nullptr;
    QTRY_VERIFY(
        (homeCrumb = findItemWith(settingsWindow()->contentItem(), "text", QFileInfo(home).fileName())));
    // Qt's chooser takes no click during its opening transition, and its
    // items do not show that transition's state.
    QTest::qWait(400);
    QVERIFY(click(homeCrumb));
    QQuickItem *row = nullptr;
    QTRY_VERIFY((row = findItemWith(settingsWindow()->contentItem(), "fileName", QStringLiteral("Locked"))));
    QVERIFY(click(row));
    // The chooser opens a folder only once one is selected.
    QQuickItem *open = nullptr;
    QTRY_VERIFY((open = findItemWith(settingsWindow()->contentItem(), "text", QStringLiteral("Open"))) &&
                open->isEnabled());
    QVERIFY(nextFrame(settingsWindow()));
    QVERIFY(screenshot(QStringLiteral("dictionary-save-folder-chooser")));
    QVERIFY(click(open));
    QTRY_VERIFY(!chooser->property("visible").toBool());
    QTRY_COMPARE(settingsItem(QStringLiteral("exportFolderText"))->property("text").toString(),
                 QStringLiteral("~/Locked"));
    QVERIFY(click(save));
    QQuickItem *error = settingsItem(QStringLiteral("exportFileError"));
    QTRY_VERIFY(error->isVisible());
    QCOMPARE(error->property("text").toString(),
             QStringLiteral("Could not save \"dictionary.json\": ") + ReadOnlyFolder::refusal());
    QVERIFY(name->isVisible()); // the dialog stays, for another folder
    QCOMPARE(QDir(locked).entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(nextFrame(settingsWindow()));
    QVERIFY(screenshot(QStringLiteral("dictionary-save-error")));
    QVERIFY(key(QStringLiteral("Escape")));
    QTRY_VERIFY(!name->isVisible());
    // The dictations of the cases after this one go without these terms.
    page->clearAll();
    QTRY_COMPARE(page->entryCount(), 0);
    QTRY_VERIFY(!page->busy());
}

QTEST_MAIN(TestSettingsWindow)
#include "tst_settings_window.moc"
