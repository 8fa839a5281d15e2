// A model switch across the two windows' registries, wired as the
// application wires them: the main window with its root state, its real
// recogniser (whisper.cpp with the generated models) and the tray's end of the
// status-bar channel; the settings window's model page over its own registry;
// a model repository on the loopback. A switch ends with the new model
// selected, loaded and named by the tray, or leaves the previous one so
// everywhere, with the reason on the model page and no error screen.

#include "app/quillet_app_state.h"
#include "core/whisper/whisper_providers.h"
#include "features/initialization/providers/initialization_providers.h"
#include "features/settings/controllers/model_page_view_model.h"
#include "features/settings/providers/settings_providers.h"
#include "host/linux/menu_bar_host.h"
#include "host/linux/tray_menu.h"
#include "platform/macos/channel_messenger_provider.h"
#include "platform/macos/inter_window_notifier_macos.h"
#include "shared/providers/app_providers.h"
#include "shared/providers/window_providers.h"
#include "support/await_task.h"
#include "support/model_catalog_file.h"
#include "support/model_repository_server.h"
#include "support/test_doubles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Between download attempts: the 404 is retried, quickly.
constexpr std::chrono::milliseconds retryPause{20};

std::shared_ptr<ModelManager> quickModelManager()
{
    return std::make_shared<ModelManager>(QString(), QString(), QList<ModelInfo>{}, retryPause);
}

// Nothing stored reads as the default, "base".
QString storedModel()
{
    QSettings file(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillet"),
                   QStringLiteral("Quillet"));
    return QJsonDocument::fromJson(file.value(QStringLiteral("app_settings")).toString().toUtf8())
        .object()
        .value(QStringLiteral("selectedModel"))
        .toString(SettingsState{}.selectedModel);
}

} // namespace

class TestModelSwitch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void failedSwitchKeepsThePreviousModelEverywhere_data();
    void failedSwitchKeepsThePreviousModelEverywhere();
    void switchingAwayAndBackKeepsTheTrayInStep();
    void previousModelGoneTheStartUpSequenceTakesOver();

private:
    Registry &main() { return *m_main; }
    std::shared_ptr<WhisperService> whisper() { return main().read(whisperServiceProvider); }
    QString loadedFile() { return QFileInfo(whisper()->loadedModelPath().value_or(QString())).fileName(); }
    // The setting in both windows and on disk, the recogniser, the start-up
    // state and the tray all name `model`, with Start enabled.
    void expectInUse(const QString &model);

    QTemporaryDir m_models;
    std::unique_ptr<ModelRepositoryServer> m_repository;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<ChannelMessenger> m_host;
    std::unique_ptr<ChannelMessenger> m_interWindow;
    std::unique_ptr<MenuBarHost> m_menuBar;
    std::unique_ptr<TrayMenu> m_tray;
    std::unique_ptr<Registry> m_main;
    StillWindow m_window;
    std::unique_ptr<QuilletAppState> m_state;
    std::unique_ptr<Registry> m_settingsWindow;
};

void TestModelSwitch::initTestCase()
{
    // "base" is installed at each start; the repository has "small" (another
    // generated model) and "medium" (bytes that match the catalog but are no
    // model), and answers 404 for "tiny".
    const QString generated = qEnvironmentVariable("QUILLET_TEST_MODELS");
    const QString repository = m_models.filePath(QStringLiteral("repository"));
    QVERIFY(QDir().mkpath(repository));
    QVERIFY(QFile::copy(generated + QStringLiteral("/ggml-test-chain-second.bin"),
                        repository + QStringLiteral("/ggml-small.bin")));
    QFile garbage(repository + QStringLiteral("/ggml-medium.bin"));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    QVERIFY(garbage.write(QByteArray(2 * 1024 * 1024, 'q')) > 0);
    garbage.close();
    const QString catalog = m_models.filePath(QStringLiteral("catalog.json"));
    QVERIFY(writeModelCatalog(
        catalog, {{QStringLiteral("base"), generated + QStringLiteral("/ggml-test-chain.bin")},
                  {QStringLiteral("small"), repository + QStringLiteral("/ggml-small.bin")},
                  {QStringLiteral("medium"), repository + QStringLiteral("/ggml-medium.bin")},
                  {QStringLiteral("tiny"), generated + QStringLiteral("/ggml-test-chain.bin")}}));
    m_repository = std::make_unique<ModelRepositoryServer>(repository);
    QVERIFY(m_repository->listen());
    qputenv("QUILLET_MODEL_CATALOG", catalog.toUtf8());
    qputenv("QUILLET_MODEL_REPOSITORY", m_repository->baseUrl().toUtf8());
}

void TestModelSwitch::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", m_home->filePath(QStringLiteral("data")).toUtf8());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_home->path());
    const QString installed = m_home->filePath(QStringLiteral("data/Quillet/models/whisper"));
    QVERIFY(QDir().mkpath(installed));
    QVERIFY(QFile::copy(qEnvironmentVariable("QUILLET_TEST_MODELS") + QStringLiteral("/ggml-test-chain.bin"),
                        installed + QStringLiteral("/ggml-base.bin")));

    m_host = std::make_unique<ChannelMessenger>();
    m_interWindow = std::make_unique<ChannelMessenger>();
    m_menuBar = std::make_unique<MenuBarHost>();
    m_menuBar->install(*m_host);
    m_tray = std::make_unique<TrayMenu>(*m_menuBar);
    const std::shared_ptr<QSettings> preferences = loadPreferences();
    m_main = std::make_unique<Registry>(
        std::vector<Override>{overrideWithValue(sharedPreferencesProvider, preferences),
                              overrideWithValue(channelMessengerProvider, m_host.get()),
                              overrideWithValue(modelManagerProvider, quickModelManager())});
    m_state = std::make_unique<QuilletAppState>(*m_main, m_window, *m_interWindow);
    m_state->listenToInitialization();
    m_state->setUp();
    m_settingsWindow = std::make_unique<Registry>(std::vector<Override>{
        overrideWithValue(sharedPreferencesProvider, preferences),
        overrideWithValue(isSecondaryWindowProvider, true),
        overrideWithValue(modelManagerProvider, quickModelManager()),
        overrideWithValue<std::shared_ptr<InterWindowNotifier>>(
            interWindowNotifierProvider, std::make_shared<InterWindowNotifierMacOS>(*m_interWindow))});

    // Start-up: "base" is verified and loaded.
    QTRY_COMPARE_WITH_TIMEOUT(main().read(initializationNotifierProvider).status, InitializationStatus::ready,
                              30000);
    expectInUse(QStringLiteral("base"));
    if (QTest::currentTestFailed())
        return;
}

void TestModelSwitch::cleanup()
{
    m_settingsWindow.reset();
    m_state.reset();
    m_main.reset();
    m_tray.reset();
    m_menuBar.reset();
    m_interWindow.reset();
    m_host.reset();
    m_home.reset();
}

void TestModelSwitch::expectInUse(const QString &model)
{
    QCOMPARE(main().read(settingsNotifierProvider).selectedModel, model);
    QCOMPARE(m_settingsWindow->read(settingsNotifierProvider).selectedModel, model);
    QCOMPARE(storedModel(), model);
    QCOMPARE(loadedFile(), QStringLiteral("ggml-%1.bin").arg(model));
    // No error screen in the main window, and dictation allowed.
    QCOMPARE(main().read(initializationNotifierProvider).status, InitializationStatus::ready);
    QVERIFY(main().read(modelLoadedProvider));
    QTRY_COMPARE(m_tray->modelLine()->text(), QStringLiteral("Model: ") + model);
    QVERIFY(m_tray->action(QStringLiteral("onStartRecording"))->isEnabled());
}

void TestModelSwitch::failedSwitchKeepsThePreviousModelEverywhere_data()
{
    QTest::addColumn<bool>("fromSettingsWindow"); // else the main window's own settings panel
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("reason");
    // Never downloaded: the recogniser never let "base" go.
    QTest::newRow("settings window, download refused") << true << "tiny"
                                                       << "Could not switch to Tiny (Fastest)"
                                                       << "Failed to download model: HTTP 404";
    QTest::newRow("panel, download refused") << false << "tiny"
                                             << "Could not switch to Tiny (Fastest)"
                                             << "Failed to download model: HTTP 404";
    // Downloaded and verified, refused by whisper.cpp after "base" was let
    // go: "base" is loaded again.
    QTest::newRow("settings window, not a model") << true << "medium"
                                                  << "Could not switch to Medium (Pro)"
                                                  << "Not a complete whisper model";
    QTest::newRow("panel, not a model") << false << "medium"
                                        << "Could not switch to Medium (Pro)"
                                        << "Not a complete whisper model";
}

void TestModelSwitch::failedSwitchKeepsThePreviousModelEverywhere()
{
    QFETCH(bool, fromSettingsWindow);
    QFETCH(QString, model);
    QFETCH(QString, title);
    QFETCH(QString, reason);
    ModelPageViewModel page(fromSettingsWindow ? *m_settingsWindow : main());
    QSignalSpy dialogs(&page, &ModelPageViewModel::preparationStarted);
    QList<InitializationStatus> mainStates;
    const ListenerHandle watching = main().listen<InitializationState>(
        initializationNotifierProvider,
        [&](const auto &, const InitializationState &state) { mainStates.append(state.status); });

    page.chooseModel(model);
    QCOMPARE(page.shownModel(), model);
    QVERIFY(page.switching());
    QTRY_VERIFY_WITH_TIMEOUT(!page.switching(), 30000);

    QVERIFY2(page.switchError().startsWith(QStringLiteral("Failed to initialize model: ")),
             qPrintable(page.switchError()));
    QVERIFY2(page.switchError().contains(reason), qPrintable(page.switchError()));
    QCOMPARE(page.switchErrorTitle(), title);
    QCOMPARE(page.preparation()->status(), InitializationViewModel::Status::Error);
    QCOMPARE(dialogs.count(), fromSettingsWindow ? 1 : 0); // the panel has no dialog
    // "Active" and the drop-down are back on the model in use.
    QCOMPARE(page.selectedModel(), QStringLiteral("base"));
    QCOMPARE(page.shownModel(), QStringLiteral("base"));
    expectInUse(QStringLiteral("base"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(mainStates.isEmpty(), "the main window's start-up state moved");
}

void TestModelSwitch::switchingAwayAndBackKeepsTheTrayInStep()
{
    ModelPageViewModel page(*m_settingsWindow);
    page.chooseModel(QStringLiteral("tiny"));
    QTRY_VERIFY_WITH_TIMEOUT(!page.switchError().isEmpty(), 30000);

    // Back to the model in use: nothing to fetch or load, the error goes.
    const qsizetype requests = m_repository->requests().size();
    page.chooseModel(QStringLiteral("base"));
    QCOMPARE(page.switchError(), QString());
    QCOMPARE(page.switchErrorTitle(), QString());
    QCOMPARE(m_repository->requests().size(), requests);
    expectInUse(QStringLiteral("base"));
    if (QTest::currentTestFailed())
        return;

    // Another model that works: selected once loaded, and the tray names it.
    page.chooseModel(QStringLiteral("small"));
    QTRY_VERIFY_WITH_TIMEOUT(!page.switching(), 30000);
    QCOMPARE(page.switchError(), QString());
    QCOMPARE(page.preparation()->status(), InitializationViewModel::Status::Ready);
    QCOMPARE(page.selectedModel(), QStringLiteral("small"));
    expectInUse(QStringLiteral("small"));
    if (QTest::currentTestFailed())
        return;

    // And back, from the main window's own panel this time.
    ModelPageViewModel panel(main());
    panel.chooseModel(QStringLiteral("base"));
    QTRY_VERIFY_WITH_TIMEOUT(!panel.switching(), 30000);
    QCOMPARE(panel.switchError(), QString());
    // A settings window opened now reads it.
    awaitTask(m_settingsWindow->read(settingsNotifierProvider.notifier)->loadSettings());
    expectInUse(QStringLiteral("base"));
}

// The previous model's file vanished while it was loaded, and the chosen one
// fails: nothing is loaded, and the tray and the window must not say
// otherwise. The start-up sequence runs again for the selected model, and
// fails on its own screen.
void TestModelSwitch::previousModelGoneTheStartUpSequenceTakesOver()
{
    QVERIFY(QFile::remove(whisper()->loadedModelPath().value_or(QString())));
    ModelPageViewModel page(*m_settingsWindow);
    page.chooseModel(QStringLiteral("medium"));
    QTRY_VERIFY_WITH_TIMEOUT(!page.switchError().isEmpty(), 30000);

    QVERIFY(!whisper()->isModelLoaded());
    QCOMPARE(storedModel(), QStringLiteral("base"));
    QTRY_COMPARE_WITH_TIMEOUT(main().read(initializationNotifierProvider).status, InitializationStatus::error,
                              30000);
    QVERIFY(!main().read(modelLoadedProvider));
    QTRY_COMPARE(m_tray->modelLine()->text(), QStringLiteral("Model: not loaded"));
    QVERIFY(!m_tray->action(QStringLiteral("onStartRecording"))->isEnabled());
}

QTEST_MAIN(TestModelSwitch)
#include "tst_model_switch.moc"
