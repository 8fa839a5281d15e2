// The Domain and About pages and the about dialog in real windows under the
// harness's X server and window manager, driven with xdotool's pointer and
// keyboard: a domain card, adding, switching off and removing terms, an
// import that fails and loses nothing, clearing; the disabled update check;
// the dialog's documents. Screenshots of each in light and dark go to the
// test artifacts for a person to look at.

#include "app/inter_window_channel.h"
#include "core/whisper/dictionary/dictionary_providers.h"
#include "core/whisper/domain/domain_initializer.h"
#include "core/window/desktop_appearance.h"
#include "features/settings/controllers/about_page_view_model.h"
#include "features/settings/controllers/domain_page_view_model.h"
#include "features/settings/providers/settings_providers.h"
#include "host/linux/update_host.h"
#include "platform/macos/channel_messenger_provider.h"
#include "platform/macos/inter_window_notifier_macos.h"
#include "shared/providers/app_providers.h"
#include "shared/providers/window_providers.h"
#include "shared/theme/theme_view_model.h"
#include "support/await_task.h"
#include "support/window_test_items.h"

#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const char *hostQml = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quillet.Shared
import Quillet.Settings
import Quillet.Settings.Pages

ApplicationWindow {
    id: window
    required property DomainPageViewModel domainModel
    required property AboutPageViewModel aboutModel
    required property ThemeViewModel theme
    property string page: "domain"
    title: "Settings pages"
    width: 1000
    height: 700
    visible: true
    Material.theme: theme.dark ? Material.Dark : Material.Light
    Material.primary: theme.primary
    Material.accent: theme.primary
    background: Rectangle { color: window.theme.surface }
    DomainSettingsPage {
        anchors.fill: parent
        visible: window.page === "domain"
        model: window.domainModel
        theme: window.theme
    }
    AboutSettingsPage {
        anchors.fill: parent
        visible: window.page === "about"
        model: window.aboutModel
        theme: window.theme
    }
    AboutAppDialog {
        objectName: "aboutDialog"
        model: window.aboutModel
        theme: window.theme
        transientParent: window
    }
}
)";

// Starts xdotool and waits up to ten seconds for it; a hang or a nonzero exit code is recorded as
// a failure of the test function that is running.
void xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    QVERIFY2(process.waitForFinished(10000), "xdotool hangs");
    QCOMPARE(process.exitCode(), 0);
}

// Walks the meta-object chain and compares class names, so subclasses of QQuickFlickable, such as
// ListView or the view inside a ScrollView, also count, and the code needs no Flickable type at
// compile time.
bool isFlickable(const QObject *object)
{
    for (const QMetaObject *type = object->metaObject(); type; type = type->superClass()) {
        if (qstrcmp(type->className(), "QQuickFlickable") == 0)
            return true;
    }
    return false;
}

// Scrolls every scrolling area around the item until the item is in view,
// as a user would with the wheel.
void reveal(QQuickItem *item)
{
    // Climbs from the item's parent to the root, so each nested scrolling area is adjusted in
    // turn, inner ones first.
    for (QQuickItem *area = item->parentItem(); area; area = area->parentItem()) {
        if (!isFlickable(area))
            continue;
        // contentY is measured in the flickable's contentItem coordinates, so the item's top is
        // mapped into that same space before the two are compared.
        auto *content = area->property("contentItem").value<QQuickItem *>();
        const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
        const qreal contentY = area->property("contentY").toReal();
        // An item already wholly inside this area's viewport leaves the area where it is, so the
        // view does not jump.
        if (top >= contentY && top + item->height() <= contentY + area->height())
            continue;
        // Puts the item's top a third of the way down the area, clamped to 0 and contentHeight
        // minus height. For example, a top of 900, an area height of 600 and a contentHeight of
        // 1200 give 900 - 200 = 700, which is clamped to the highest value of 600.
        const qreal highest = std::max<qreal>(0, area->property("contentHeight").toReal() - area->height());
        area->setProperty("contentY", std::clamp<qreal>(top - area->height() / 3, 0, highest));
    }
    // Lets the scene repaint at the new scroll positions before anyone maps the item to screen
    // coordinates.
    QTest::qWait(150);
}

// Moves the X pointer onto the item and clicks there.
void click(QQuickItem *item, QPointF at = {})
{
    // A missing item fails here, before any pointer movement.
    QVERIFY(item);
    reveal(item);
    // A null point means the centre, so an item 120 wide and 40 high is clicked at (60, 20); its
    // exact top-left corner cannot be asked for.
    if (at.isNull())
        at = QPointF(item->width() / 2, item->height() / 2);
    // The item is mapped to global coordinates after reveal, because scrolling moves it on screen.
    const QPoint global = item->mapToGlobal(at).toPoint();
    // Away first: a move onto the spot the pointer is already on sends nothing.
    xdotool({QStringLiteral("mousemove"), QString::number(global.x() + 1), QString::number(global.y() + 1)});
    xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
    // The pause lets the hover reach the item before the press, and the pause after the click lets
    // it take effect.
    QTest::qWait(80);
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    QTest::qWait(120);
}

// Types into whatever has keyboard focus in the X session, with 15 ms between keystrokes.
void type(const QString &text)
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), text});
    QTest::qWait(120);
}

// Takes xdotool key names or combinations, such as Return, Escape or ctrl+a.
void key(const QString &name)
{
    xdotool({QStringLiteral("key"), name});
    QTest::qWait(120);
}

} // namespace

// The slots run in declaration order and share one window, one registry and one set of view
// models. Each test sees the state the earlier ones leave: the dictionary test starts from an
// empty dictionary, and the import test needs the terms it added.
class TestSettingsPagesWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void domainCardByPointer();
    void dictionaryByKeyboardAndPointer();
    void malformedImportKeepsTheDialogAndTheTerms();
    void screenshotsInLightAndDark_data();
    void screenshotsInLightAndDark();
    void aboutDialogOpensItsDocuments();

private:
    // Looks an item up by objectName anywhere under the window's content item.
    QQuickItem *item(const QString &name) { return findItem(m_window->contentItem(), name); }
    QStringList terms() const;
    void setTheme(const QString &mode);
    void showPage(const QString &page);

    // Holds the file written for the file-import test and is removed along with the test object.
    QTemporaryDir m_folder;
    std::shared_ptr<QSettings> m_preferences;
    ChannelMessenger m_interWindow;
    ChannelMessenger m_host;
    UpdateHost m_updates;
    // Counts the reloadSettings messages the main-window handler receives; tests compare it with
    // earlier values to check which actions notify the main window and which do not.
    int m_settingsChanged = 0;
    std::unique_ptr<InterWindowHandler> m_mainWindow;
    std::unique_ptr<Registry> m_registry;
    DesktopAppearance m_desktop;
    std::unique_ptr<ThemeViewModel> m_theme;
    std::unique_ptr<DomainPageViewModel> m_domain;
    std::unique_ptr<AboutPageViewModel> m_about;
    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_root;
    // Not owning: it points at the object held in m_root once the cast succeeds.
    QQuickWindow *m_window = nullptr;
};

void TestSettingsPagesWindow::initTestCase()
{
    // The style has to be set before any Controls component is created, or the pages would not use
    // Material.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // The built-in domains are registered before the view models read them, so cards such as
    // general and medical exist.
    DomainInitializer::registerBuiltInDomains();
    m_preferences = loadPreferences();
    InterWindowHandler::Actions actions;
    // Only counts the messages; nothing is actually reloaded.
    actions.reloadSettings = [this]() -> QCoro::Task<> {
        ++m_settingsChanged;
        co_return;
    };
    m_mainWindow = std::make_unique<InterWindowHandler>(std::move(actions));
    // Two separate channels: m_interWindow carries notifier messages to the main-window handler,
    // and m_host carries host requests to UpdateHost.
    m_mainWindow->install(m_interWindow);
    m_updates.install(m_host);
    // Overrides the preferences, the host messenger and the notifier, which sends over
    // m_interWindow. Settings changes made through the view models therefore reach the
    // reloadSettings action above.
    m_registry = std::make_unique<Registry>(std::vector<Override>{
        overrideWithValue(sharedPreferencesProvider, m_preferences),
        overrideWithValue(channelMessengerProvider, &m_host),
        overrideWithValue<std::shared_ptr<InterWindowNotifier>>(
            interWindowNotifierProvider, std::make_shared<InterWindowNotifierMacOS>(m_interWindow))});
    // Light mode is set before ThemeViewModel is built, so the window starts light and the
    // screenshot test switches from a known state.
    awaitTask(m_registry->read(settingsNotifierProvider.notifier)->updateThemeMode(QStringLiteral("light")));
    m_theme = std::make_unique<ThemeViewModel>(*m_registry, m_desktop);
    m_domain = std::make_unique<DomainPageViewModel>(*m_registry);
    m_about = std::make_unique<AboutPageViewModel>(*m_registry);

    QQmlComponent component(&m_engine);
    // The qrc URL only gives the component a base URL; the Quillet modules are resolved by import
    // name.
    component.setData(hostQml, QUrl(QStringLiteral("qrc:/test/PagesHost.qml")));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    // Passes the three view models as the required properties; m_root takes ownership of the
    // created window.
    m_root.reset(component.createWithInitialProperties(
        {{QStringLiteral("domainModel"), QVariant::fromValue(m_domain.get())},
         {QStringLiteral("aboutModel"), QVariant::fromValue(m_about.get())},
         {QStringLiteral("theme"), QVariant::fromValue(m_theme.get())}}));
    QVERIFY2(m_root, qPrintable(component.errorString()));
    m_window = qobject_cast<QQuickWindow *>(m_root.get());
    QVERIFY(m_window);
    // The window has to be both exposed and active, because xdotool's key events go to the focused
    // X window.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_window->requestActivate();
    QTRY_VERIFY(m_window->isActive());
}

void TestSettingsPagesWindow::cleanupTestCase()
{
    // The QML tree goes first because it binds to the view models; the view models go before the
    // registry they were built from.
    m_root.reset();
    m_about.reset();
    m_domain.reset();
    m_theme.reset();
    m_registry.reset();
}

// Gives the terms in the view model's row order, which is the order they were added.
QStringList TestSettingsPagesWindow::terms() const
{
    QStringList list;
    for (const QVariant &row : m_domain->entries())
        list.append(row.toMap().value(QStringLiteral("term")).toString());
    return list;
}

// Changes the mode through the settings notifier, as the pages do. It then waits until
// ThemeViewModel reports dark exactly when dark was asked for, and gives the window 300 ms to
// repaint.
void TestSettingsPagesWindow::setTheme(const QString &mode)
{
    awaitTask(m_registry->read(settingsNotifierProvider.notifier)->updateThemeMode(mode));
    QTRY_COMPARE(m_theme->dark(), mode == QLatin1String("dark"));
    QTest::qWait(300);
}

// The page property switches which page is visible; the wait lets the layout settle before items
// are looked up or clicked.
void TestSettingsPagesWindow::showPage(const QString &page)
{
    m_root->setProperty("page", page);
    QTest::qWait(200);
}

void TestSettingsPagesWindow::domainCardByPointer()
{
    showPage(QStringLiteral("domain"));
    // The test expects general to be the active domain at start, with the badge on its card only.
    QCOMPARE(m_domain->activeDomainId(), QStringLiteral("general"));
    QVERIFY(findItem(item(QStringLiteral("domainCard_general")), QStringLiteral("activeBadge")));
    QVERIFY(!findItem(item(QStringLiteral("domainCard_medical")), QStringLiteral("activeBadge")));
    click(item(QStringLiteral("domainCard_medical")));
    QTRY_COMPARE(m_domain->activeDomainId(), QStringLiteral("medical"));
    // Exactly one message reaches the main window for the switch.
    QTRY_COMPARE(m_settingsChanged, 1);
    QTRY_VERIFY(findItem(item(QStringLiteral("domainCard_medical")), QStringLiteral("activeBadge")));
    QCOMPARE(m_registry->read(settingsNotifierProvider).selectedDomain, QStringLiteral("medical"));
    // The active card does nothing.
    click(item(QStringLiteral("domainCard_medical")));
    // Gives any stray message time to arrive before the count is checked.
    QTest::qWait(200);
    QCOMPARE(m_settingsChanged, 1);
}

void TestSettingsPagesWindow::dictionaryByKeyboardAndPointer()
{
    showPage(QStringLiteral("domain"));
    QVERIFY(item(QStringLiteral("emptyDictionary")));
    // Message counts in this test are taken relative to this value, because the domain test has
    // already sent one.
    const int before = m_settingsChanged;
    click(item(QStringLiteral("termField")));
    type(QStringLiteral("Kubernetes"));
    click(item(QStringLiteral("hintField")));
    type(QStringLiteral("koo-ber-net-eez"));
    // Return in the hint field submits the term and the hint together.
    key(QStringLiteral("Return"));
    QTRY_COMPARE(terms(), QStringList{"Kubernetes"});
    // Both fields are cleared after an add.
    QTRY_COMPARE(item(QStringLiteral("termField"))->property("text").toString(), QString());
    QCOMPARE(item(QStringLiteral("hintField"))->property("text").toString(), QString());
    QTRY_COMPARE(m_settingsChanged, before + 1);

    // The term field has the focus back: the next term needs only typing.
    type(QStringLiteral("HIPAA"));
    click(item(QStringLiteral("addTermButton")));
    // Added with the button and no hint, after Kubernetes.
    QTRY_COMPARE(terms(), (QStringList{"Kubernetes", "HIPAA"}));
    type(QStringLiteral("Grafana"));
    key(QStringLiteral("Return"));
    QTRY_COMPARE(terms().size(), 3);
    QTRY_COMPARE(item(QStringLiteral("termCount"))->property("text").toString(), QStringLiteral("3 terms"));

    QQuickItem *hipaa = item(QStringLiteral("dictionaryRow_HIPAA"));
    QVERIFY(hipaa);
    click(findItem(hipaa, QStringLiteral("enabledBox")));
    // Index 1 is HIPAA, by the order of adding.
    QTRY_COMPARE(m_domain->entries().at(1).toMap().value(QStringLiteral("enabled")).toBool(), false);

    // Edit in place: the pencil, a new spelling, Save.
    click(findItem(item(QStringLiteral("dictionaryRow_Kubernetes")), QStringLiteral("editButton")));
    QTRY_VERIFY(item(QStringLiteral("editTermField")));
    QCOMPARE(item(QStringLiteral("editTermField"))->property("text").toString(),
             QStringLiteral("Kubernetes"));
    click(item(QStringLiteral("editTermField")));
    // Selects the field's whole text so that typing replaces the old spelling.
    key(QStringLiteral("ctrl+a"));
    type(QStringLiteral("K8s"));
    click(item(QStringLiteral("editSaveButton")));
    QTRY_COMPARE(terms(), (QStringList{"K8s", "HIPAA", "Grafana"}));
    // Editing the term keeps the hint it was added with.
    QCOMPARE(m_domain->entries().at(0).toMap().value(QStringLiteral("phoneticHint")).toString(),
             QStringLiteral("koo-ber-net-eez"));

    click(findItem(item(QStringLiteral("dictionaryRow_Grafana")), QStringLiteral("removeButton")));
    QTRY_COMPARE(terms(), (QStringList{"K8s", "HIPAA"}));
    // The dictionary is stored as JSON text in the preferences. HIPAA must appear with null hint
    // and domain and isEnabled false, in exactly that key order.
    const QString stored = m_preferences->value(QLatin1String(UserDictionary::preferencesKey)).toString();
    QVERIFY(stored.contains(QStringLiteral("\"term\":\"HIPAA\",\"phoneticHint\":null,\"domainId\":null,"
                                           "\"isEnabled\":false")));
    QVERIFY(!stored.contains(QStringLiteral("Grafana")));
    // Six messages: three adds, one toggle, one edit and one removal.
    QTRY_COMPARE(m_settingsChanged, before + 6);
}

void TestSettingsPagesWindow::malformedImportKeepsTheDialogAndTheTerms()
{
    showPage(QStringLiteral("domain"));
    const QStringList termsBefore = terms();
    // The terms from the previous test have to be present, or the check that nothing was lost
    // would prove nothing.
    QVERIFY(!termsBefore.isEmpty());
    const QString storedBefore =
        m_preferences->value(QLatin1String(UserDictionary::preferencesKey)).toString();
    const int messagesBefore = m_settingsChanged;

    // Pasted text that is not a dictionary.
    click(item(QStringLiteral("importButton")));
    QTRY_VERIFY(item(QStringLiteral("importField")));
    click(item(QStringLiteral("importField")));
    // JSON that stops partway through an object.
    type(QStringLiteral("[{\"term\": \"Half\", "));
    click(item(QStringLiteral("importConfirmButton")));
    QTRY_VERIFY(item(QStringLiteral("importError")));
    QVERIFY(item(QStringLiteral("importError"))
                ->property("text")
                .toString()
                .startsWith(QStringLiteral("Import failed: The text is not JSON")));
    QVERIFY(item(QStringLiteral("importField"))); // the dialog stays open
    // Saved for a person to look at; the result of the save is not checked.
    m_window->grabWindow().save(artifactPath(QStringLiteral("settings-pages-domain-import-error.png")));

    // A chosen file that is not a dictionary: the chooser is Qt's, the choice ours.
    QFile broken(m_folder.filePath(QStringLiteral("broken.json")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // The first entry is complete and the second has a null term. The import should be rejected as
    // a whole, with the error naming entry 2.
    broken.write("[{\"term\":\"Fresh\",\"createdAt\":\"2024-01-15T10:30:00.000\"},{\"term\":null}]");
    broken.close();
    click(item(QStringLiteral("importFromFileButton")));
    // findChild finds the file dialog object even though it is not an item in the scene.
    QObject *chooser = m_root->findChild<QObject *>(QStringLiteral("importFileDialog"));
    QVERIFY(chooser);
    QTRY_VERIFY(chooser->property("visible").toBool());
    // Qt's own chooser: into the folder, the file, then "Open".
    chooser->setProperty("currentFolder", QUrl::fromLocalFile(m_folder.path()));
    // The list fills asynchronously, so the test waits until a delegate with that fileName exists.
    QTRY_VERIFY(findItemWith(m_window->contentItem(), "fileName", QStringLiteral("broken.json")));
    click(findItemWith(m_window->contentItem(), "fileName", QStringLiteral("broken.json")));
    m_window->grabWindow().save(artifactPath(QStringLiteral("settings-pages-domain-import-chooser.png")));
    click(findItemWith(m_window->contentItem(), "text", QStringLiteral("Open")));
    QTRY_VERIFY(!chooser->property("visible").toBool());
    QTRY_VERIFY(item(QStringLiteral("importError"))
                    ->property("text")
                    .toString()
                    .contains(QStringLiteral("Entry 2: Invalid dictionary entry")));
    // The failure shows both in the dialog and as a message on the page.
    QTRY_VERIFY(item(QStringLiteral("pageMessageText")));
    QVERIFY(item(QStringLiteral("pageMessageText"))
                ->property("text")
                .toString()
                .startsWith(QStringLiteral("Import failed: ")));

    // Nothing changes: not even the valid first entry is kept, the stored text is identical and
    // the main window gets no message.
    QCOMPARE(terms(), termsBefore);
    QCOMPARE(m_preferences->value(QLatin1String(UserDictionary::preferencesKey)).toString(), storedBefore);
    QCOMPARE(m_settingsChanged, messagesBefore);
    // Escape closes the import dialog, and its field disappears from the scene.
    key(QStringLiteral("Escape"));
    QTRY_VERIFY(!item(QStringLiteral("importField")));
}

void TestSettingsPagesWindow::screenshotsInLightAndDark_data()
{
    QTest::addColumn<QString>("mode");
    // Each row runs the screenshot test once, in that mode.
    QTest::newRow("light") << QStringLiteral("light");
    QTest::newRow("dark") << QStringLiteral("dark");
}

void TestSettingsPagesWindow::screenshotsInLightAndDark()
{
    QFETCH(QString, mode);
    setTheme(mode);
    showPage(QStringLiteral("domain"));
    reveal(item(QStringLiteral("domainCard_general")));
    const QImage domain = m_window->grabWindow();
    QVERIFY(domain.save(artifactPath(QStringLiteral("settings-pages-domain-%1.png").arg(mode))));
    // The page's background follows the scheme.
    const QColor corner = domain.pixelColor(domain.width() - 3, domain.height() - 3);
    QCOMPARE(corner.lightness() < 128, mode == QLatin1String("dark"));
    reveal(item(QStringLiteral("dictionarySection")));
    QVERIFY(m_window->grabWindow().save(
        artifactPath(QStringLiteral("settings-pages-domain-dictionary-%1.png").arg(mode))));

    showPage(QStringLiteral("about"));
    // "<version> (<commit>)" once the host has answered.
    QTRY_VERIFY(item(QStringLiteral("versionText"))->property("text").toString().contains(QLatin1Char('(')));
    QTRY_COMPARE(item(QStringLiteral("lastCheckText"))->property("text").toString(),
                 QStringLiteral("Updates come from your package manager"));
    QQuickItem *check = item(QStringLiteral("checkButton"));
    QVERIFY(check);
    // The update check is disabled on this platform, and a pointer click on it must not start a
    // check.
    QCOMPARE(check->property("enabled").toBool(), false);
    click(check); // disabled: nothing happens
    QCOMPARE(m_about->checking(), false);
    QVERIFY(
        m_window->grabWindow().save(artifactPath(QStringLiteral("settings-pages-about-%1.png").arg(mode))));

    auto *dialog = m_root->findChild<QQuickWindow *>(QStringLiteral("aboutDialog"));
    QVERIFY(dialog);
    // The dialog is opened through its showDialog method rather than by a click, and the wait lets
    // it paint before the grab.
    QMetaObject::invokeMethod(dialog, "showDialog");
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QTest::qWait(500);
    QVERIFY(dialog->grabWindow().save(
        artifactPath(QStringLiteral("settings-pages-about-dialog-%1.png").arg(mode))));
    dialog->close();
    QTRY_VERIFY(!dialog->isVisible());
    // Back to light, so the test that follows starts as initTestCase left the window.
    setTheme(QStringLiteral("light"));
}

void TestSettingsPagesWindow::aboutDialogOpensItsDocuments()
{
    auto *dialog = m_root->findChild<QQuickWindow *>(QStringLiteral("aboutDialog"));
    QVERIFY(dialog);
    QMetaObject::invokeMethod(dialog, "showDialog");
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QQuickItem *content = dialog->contentItem();
    QCOMPARE(findItem(content, QStringLiteral("aboutVersion"))->property("text").toString(),
             QStringLiteral("Version ") + m_registry->read(settingsNotifierProvider).appVersion);
    const QString technology =
        findItem(findItem(content, QStringLiteral("technologyBlock")), QStringLiteral("text"))
            ->property("text")
            .toString();
    // The technology text never names Metal, and it comes to name the CPU, possibly only after an
    // update, so that check waits.
    QVERIFY(!technology.contains(QStringLiteral("Metal")));
    QTRY_VERIFY(findItem(findItem(content, QStringLiteral("technologyBlock")), QStringLiteral("text"))
                    ->property("text")
                    .toString()
                    .contains(QStringLiteral("CPU")));

    // A single document window belonging to the dialog is reused for each link.
    auto *viewer = dialog->findChild<QQuickWindow *>(QStringLiteral("documentWindow"));
    QVERIFY(viewer);
    const QList<QPair<QString, QString>> links{
        {QStringLiteral("licensesLink"), QStringLiteral("Open Source Licenses")},
        {QStringLiteral("privacyLink"), QStringLiteral("Privacy Policy")},
        {QStringLiteral("documentationLink"), QStringLiteral("Documentation")}};
    for (const auto &[link, title] : links) {
        click(findItem(content, link));
        QTRY_VERIFY(viewer->isVisible());
        QCOMPARE(viewer->title(), title);
        const QString text =
            findItem(viewer->contentItem(), QStringLiteral("documentText"))->property("text").toString();
        // Each document must have text, and not the text shown when a document is missing from the
        // application; the message names the document.
        QVERIFY2(!text.isEmpty() && !text.contains(QStringLiteral("missing from the application")),
                 qPrintable(title));
        if (link == QLatin1String("licensesLink")) {
            QVERIFY(text.contains(QStringLiteral("whisper.cpp")));
            QTest::qWait(300);
            viewer->grabWindow().save(artifactPath(QStringLiteral("settings-pages-about-licences.png")));
        }
        viewer->close();
        QTRY_VERIFY(!viewer->isVisible());
        // Reactivates the dialog after the viewer closes, so the next link is clicked in an active
        // window.
        dialog->requestActivate();
    }
    click(findItem(dialog->contentItem(), QStringLiteral("aboutCloseButton")));
    QTRY_VERIFY(!dialog->isVisible());
}

// QTEST_MAIN creates the application object and runs the slots in order, data rows included.
QTEST_MAIN(TestSettingsPagesWindow)
#include "tst_settings_pages_window.moc"
