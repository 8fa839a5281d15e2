// The start-up sequence over a scripted model store and recogniser: its
// steps, its failures and retry, a model that is already loaded, a notifier
// replaced mid-way, and starting by itself only in the main window.

#include "core/vad/vad_providers.h"
#include "core/whisper/whisper_providers.h"
#include "features/initialization/models/download_figures.h"
#include "features/initialization/providers/initialization_providers.h"
#include "features/settings/providers/settings_providers.h"
#include "shared/providers/app_providers.h"
#include "shared/utils/async_delay.h"
#include "support/await_task.h"
#include "support/file_fixtures.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// A model store that answers from a script.
class ScriptedModels : public ModelManager {
public:
    // Builds the store on the temporary folder; the overrides below replace the checks and the
    // download, and the tests set the public fields to choose their answers.
    explicit ScriptedModels(const QString &folder)
        : ModelManager(folder, QStringLiteral("http://127.0.0.1:9"))
    {}
    // Answer to the quick check; a successful download sets it, so a missing model is present
    // after the download.
    bool present = true;
    // Answer to the full integrity check only; the quick check never reads it.
    bool intact = true;
    bool downloadFails = false;
    // Delay between the 0.25 and 1.0 progress reports; at 100 ms it holds the notifier in
    // downloadingModel long enough for a test to act during the download.
    std::chrono::milliseconds downloadTime{0};
    // Each check and download in call order, as "quick check base", "full check base" or "download
    // base", for the tests to compare.
    QStringList calls;

    // A path built from the id alone, e.g. "small" gives "/models/ggml-small.bin"; no file needs
    // to exist there.
    QString getModelPath(const QString &id) override { return QStringLiteral("/models/ggml-%1.bin").arg(id); }
    // With skipVerification it is the quick check and answers `present`; without it, it is the
    // full check, answers `intact`, and reports progress 0 then 1, which the published steps show
    // as "Verifying model integrity 0" and "... 1".
    QCoro::Task<bool> isModelDownloaded(QString id, bool skipVerification,
                                        std::function<void(double)> onVerificationProgress) override
    {
        calls.append(skipVerification ? QStringLiteral("quick check ") + id
                                      : QStringLiteral("full check ") + id);
        if (!skipVerification && onVerificationProgress) {
            onVerificationProgress(0.0);
            onVerificationProgress(1.0);
        }
        co_return skipVerification ? present : intact;
    }
    // Reports 0.25, waits `downloadTime`, then reports 1.0 before deciding to fail, so a failed
    // download still publishes its progress; on success it marks the model present and returns its
    // scripted path.
    QCoro::Task<QString> downloadModel(QString id, std::function<void(double)> onProgress) override
    {
        calls.append(QStringLiteral("download ") + id);
        onProgress(0.25);
        co_await delay(downloadTime);
        onProgress(1.0);
        if (downloadFails)
            throw AppException(
                QStringLiteral("Failed to download model after 3 attempts.\n\nLast error: offline"));
        present = true;
        co_return getModelPath(id);
    }
};

// Recogniser whose model is just the path held in `loaded`; loads and unloads are logged in
// `calls`.
class ScriptedWhisper : public WhisperService {
public:
    // Path of the model in use; empty means none is loaded. Fixture can set it before the notifier
    // exists.
    std::optional<QString> loaded;
    bool loadFails = false;
    QStringList calls;

    QCoro::Task<bool> loadModel(QString path) override
    {
        calls.append(QStringLiteral("load ") + path);
        // Throws before `loaded` is set, so after a refused model nothing counts as loaded.
        if (loadFails)
            throw WhisperException(QStringLiteral("Model loading failed"), QStringLiteral("corrupt"));
        loaded = path;
        co_return true;
    }
    QCoro::Task<> unloadModel() override
    {
        calls.append(QStringLiteral("unload"));
        loaded.reset();
        co_return;
    }
    QCoro::Task<TranscriptionResult> transcribe(QByteArray, std::optional<QString>, std::optional<QString>,
                                                double) override
    {
        // A default result; nothing is transcribed here.
        co_return TranscriptionResult{};
    }
    bool isModelLoaded() const override { return loaded.has_value(); }
    std::optional<QString> loadedModelPath() const override { return loaded; }
    void abortRecognitions() override { aborted = true; }
    QCoro::Task<> dispose() override { co_return; }
    bool aborted = false;
};

// A registry whose preferences, window kind, model store and recogniser are overridden with the
// scripted ones, plus a listener that appends every state it receives to `published`.
struct Fixture {
    QTemporaryDir folder;
    std::shared_ptr<ScriptedModels> models = std::make_shared<ScriptedModels>(folder.path());
    std::shared_ptr<ScriptedWhisper> whisper = std::make_shared<ScriptedWhisper>();
    std::unique_ptr<Registry> registry;
    QList<InitializationState> published;
    ListenerHandle listening;

    explicit Fixture(bool secondaryWindow = false, std::optional<QString> loadedModel = {})
    {
        // Set before the registry is built, so the notifier finds a model already loaded when it
        // is created.
        whisper->loaded = std::move(loadedModel);
        // Points INI settings of the user scope at the temporary folder, keeping the test's
        // preferences out of the real ones.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
        registry = std::make_unique<Registry>(std::vector<Override>{
            overrideWithValue(sharedPreferencesProvider, loadPreferences()),
            overrideWithValue(isSecondaryWindowProvider, secondaryWindow),
            overrideWithValue<std::shared_ptr<ModelManager>>(modelManagerProvider, models),
            overrideWithValue<std::shared_ptr<WhisperService>>(whisperServiceProvider, whisper)});
        // Held in `listening` for the fixture's lifetime; `published` keeps states in arrival
        // order, and tests read its first entry as the starting state.
        listening = registry->listen<InitializationState>(
            initializationNotifierProvider,
            [this](const auto &, const InitializationState &state) { published.append(state); }, true);
    }
    // The notifier object itself, for calling initialize() or retry() and checking whether it is
    // still mounted.
    std::shared_ptr<InitializationNotifier> notifier()
    {
        return registry->read(initializationNotifierProvider.notifier);
    }
    InitializationState state() { return registry->read(initializationNotifierProvider); }
    // One line per state, "status step progress" with "-" for no step; e.g. checkingModel,
    // "Checking model availability", 0 gives "checkingModel Checking model availability 0". A line
    // equal to the one before is dropped, so republishing an unchanged state does not alter the
    // expected lists.
    QStringList steps() const
    {
        QStringList lines;
        for (const auto &state : published) {
            const QString line = initializationStatusName(state.status) + QLatin1Char(' ') +
                                 state.step.value_or(QStringLiteral("-")) + QLatin1Char(' ') +
                                 QString::number(state.downloadProgress);
            if (lines.isEmpty() || lines.last() != line)
                lines.append(line);
        }
        return lines;
    }
};

} // namespace

class TestInitialization : public QObject {
    Q_OBJECT

private slots:
    void presentModelIsVerifiedAndLoaded();
    void missingModelIsDownloadedFirst();
    void failures_data();
    void failures();
    void retryStartsAgainFromIdle();
    void loadedModelIsReadyAtOnce_data();
    void loadedModelIsReadyAtOnce();
    void secondCallWhileDownloadingDoesNothing();
    void replacedNotifierStopsQuietly();
    void orphanCleanupRunsFirst();
    void startUpRepairsCutOffRecordingsInTheMainWindowOnly_data();
    void startUpRepairsCutOffRecordingsInTheMainWindowOnly();
    void textForms();
    void downloadFigures_data();
    void downloadFigures();
};

void TestInitialization::presentModelIsVerifiedAndLoaded()
{
    Fixture fixture;
    // The fixture never calls initialize(), so reaching ready shows that the main window starts by
    // itself; QTRY_COMPARE keeps polling while the coroutines run.
    QTRY_COMPARE(fixture.state().status, InitializationStatus::ready); // started by itself
    QCOMPARE(fixture.steps(), QStringList({"idle - 0", "checkingModel Checking model availability 0",
                                           "verifyingModel Verifying model integrity 0",
                                           "verifyingModel Verifying model integrity 1",
                                           "loadingModel Initializing voice detection 0.5",
                                           "loadingModel Initializing Quillet 1", "ready Ready 1"}));
    // Present, so no download: a quick check and then the full one.
    QCOMPARE(fixture.models->calls, QStringList({"quick check base", "full check base"}));
    QCOMPARE(fixture.whisper->calls, QStringList({"load /models/ggml-base.bin"}));
    // The voice detector is initialized in the "Initializing voice detection" step.
    QVERIFY(fixture.registry->read(sileroVadServiceProvider)->isInitialized());
    QVERIFY(fixture.registry->read(modelLoadedProvider)); // dictations may start
}

void TestInitialization::missingModelIsDownloadedFirst()
{
    Fixture fixture;
    fixture.models->present = false;
    QTRY_COMPARE(fixture.state().status, InitializationStatus::ready);
    const QStringList steps = fixture.steps();
    const int start = steps.indexOf(QStringLiteral("downloadingModel Downloading model (base)... 0"));
    // Greater than 0 because idle and the availability check are published before the download.
    QVERIFY2(start > 0, qPrintable(steps.join('\n')));
    // The step text changes from "Downloading model (base)..." to "Downloading model: base" once
    // progress arrives, and verification starts only after the download.
    QCOMPARE(steps.mid(start, 4), QStringList({"downloadingModel Downloading model (base)... 0",
                                               "downloadingModel Downloading model: base 0.25",
                                               "downloadingModel Downloading model: base 1",
                                               "verifyingModel Verifying model integrity 0"}));
}

void TestInitialization::failures_data()
{
    // Each row puts the failure at one stage: verification, download or loading.
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("intact");
    QTest::addColumn<bool>("downloadFails");
    QTest::addColumn<bool>("loadFails");
    QTest::addColumn<QString>("message");
    QTest::newRow("corrupt file")
        << true << false << false << false
        << "Failed to initialize: Exception: Model verification failed - integrity check failed";
    // `intact` does not matter here: the download throws before any full check.
    QTest::newRow("download failed") << false << true << true << false
                                     << "Failed to initialize: Exception: Failed to download model after 3 "
                                        "attempts.\n\nLast error: offline";
    QTest::newRow("recogniser refused the model")
        << true << true << false << true
        << "Failed to initialize: WhisperException: Model loading failed (caused by: corrupt)";
}

// Every failure ends in the error status with the step "Error", the message prefixed "Failed to
// initialize: " and the exception's kind, and no model loaded.
void TestInitialization::failures()
{
    QFETCH(bool, present);
    QFETCH(bool, intact);
    QFETCH(bool, downloadFails);
    QFETCH(bool, loadFails);
    QFETCH(QString, message);
    Fixture fixture;
    fixture.models->present = present;
    fixture.models->intact = intact;
    fixture.models->downloadFails = downloadFails;
    fixture.whisper->loadFails = loadFails;

    QTRY_COMPARE(fixture.state().status, InitializationStatus::error);
    QCOMPARE(fixture.state().errorMessage, std::optional<QString>(message));
    QCOMPARE(fixture.state().step, std::optional<QString>(QStringLiteral("Error")));
    QVERIFY(!fixture.whisper->loaded);
    QVERIFY(!fixture.registry->read(modelLoadedProvider));
}

void TestInitialization::retryStartsAgainFromIdle()
{
    Fixture fixture;
    // Fails at verification, so the first start ends in error.
    fixture.models->intact = false;
    QTRY_COMPARE(fixture.state().status, InitializationStatus::error);
    fixture.models->intact = true; // a fresh copy is in place now
    // Cleared so that the first entry afterwards is the first state the retry publishes.
    fixture.published.clear();

    awaitTask(fixture.notifier()->retry());

    // A retry first goes back to idle and clears the old error message.
    QCOMPARE(fixture.published.first().status, InitializationStatus::idle);
    QCOMPARE(fixture.published.first().errorMessage, std::nullopt);
    QCOMPARE(fixture.state().status, InitializationStatus::ready);
}

void TestInitialization::loadedModelIsReadyAtOnce_data()
{
    // The loaded path counts as the same model by its file name: "/home/basement/ggml-tiny.bin"
    // has "base" only in a folder name.
    QTest::addColumn<QString>("loadedPath");
    QTest::addColumn<bool>("same");
    QTest::newRow("same file") << "/elsewhere/ggml-base.bin" << true;
    // A folder name containing the id is not the model.
    QTest::newRow("id only in the folder") << "/home/basement/ggml-tiny.bin" << false;
}

void TestInitialization::loadedModelIsReadyAtOnce()
{
    QFETCH(QString, loadedPath);
    QFETCH(bool, same);
    Fixture fixture(false, loadedPath); // loaded before the notifier: it does not start by itself
    // Lets queued events run before the first published state is read.
    QTest::qWait(10);
    // Its own model in use (a switch has just loaded it): ready from the
    // first state on, which is what the tray and the window read.
    QCOMPARE(fixture.published.first().status,
             same ? InitializationStatus::ready : InitializationStatus::idle);

    // Same model: nothing is checked or loaded. Another model: it is unloaded and the usual checks
    // and load follow.
    awaitTask(fixture.notifier()->initialize());

    QCOMPARE(fixture.state().status, InitializationStatus::ready);
    QCOMPARE(fixture.models->calls.isEmpty(), same);
    QCOMPARE(fixture.whisper->calls.contains(QStringLiteral("unload")), !same);
}

// While the first start is downloading, a second initialize() returns without starting another
// download.
void TestInitialization::secondCallWhileDownloadingDoesNothing()
{
    Fixture fixture;
    fixture.models->present = false;
    // 100 ms keeps the download running while the second call is made.
    fixture.models->downloadTime = std::chrono::milliseconds(100);
    QTRY_COMPARE(fixture.state().status, InitializationStatus::downloadingModel);

    awaitTask(fixture.notifier()->initialize());

    QTRY_COMPARE(fixture.state().status, InitializationStatus::ready);
    QCOMPARE(fixture.models->calls.count(QStringLiteral("download base")), 1);
}

void TestInitialization::replacedNotifierStopsQuietly()
{
    Fixture fixture;
    fixture.models->present = false;
    fixture.models->downloadTime = std::chrono::milliseconds(100);
    QTRY_COMPARE(fixture.state().status, InitializationStatus::downloadingModel);
    const auto first = fixture.notifier();

    // Another model chosen: a new notifier replaces the first and, with no
    // model loaded yet, starts by itself for "small".
    awaitTask(
        fixture.registry->read(settingsNotifierProvider.notifier)->updateModel(QStringLiteral("small")));
    // Reading the settings change replaced the notifier, so the first one is unmounted.
    QVERIFY(!first->mounted());
    QTRY_COMPARE(fixture.state().status, InitializationStatus::ready);
    // 150 ms is longer than the 100 ms download, so the first notifier's download has ended by the
    // checks below.
    QTest::qWait(150); // the first download ends meanwhile

    // The ended download of "base" loaded nothing; only the new notifier's model was loaded.
    QCOMPARE(fixture.whisper->calls, QStringList({"load /models/ggml-small.bin"}));
    QCOMPARE(first->state().status, InitializationStatus::downloadingModel); // published nothing more
}

void TestInitialization::orphanCleanupRunsFirst()
{
    QTemporaryDir folder;
    auto models = std::make_shared<ScriptedModels>(folder.path());
    auto whisper = std::make_shared<ScriptedWhisper>();
    QStringList order;
    // Built directly, without the registry: model id, store, recogniser, voice detector, and the
    // cleanup coroutine, which records when it runs.
    auto notifier = std::make_shared<InitializationNotifier>(
        QStringLiteral("base"), models, whisper, std::make_shared<SileroVadService>(),
        [&]() -> QCoro::Task<> {
            order.append(QStringLiteral("orphans removed"));
            co_return;
        });
    awaitTask(notifier->initialize());
    // The model calls go after the cleanup's entry, so its first place shows it ran before any
    // check.
    order.append(models->calls);
    QCOMPARE(order.first(), QStringLiteral("orphans removed"));
    QCOMPARE(notifier->state().status, InitializationStatus::ready);
}

void TestInitialization::startUpRepairsCutOffRecordingsInTheMainWindowOnly_data()
{
    QTest::addColumn<bool>("secondaryWindow");
    QTest::addRow("main window") << false;
    QTest::addRow("settings window") << true;
}

void TestInitialization::startUpRepairsCutOffRecordingsInTheMainWindowOnly()
{
    QFETCH(bool, secondaryWindow);
    // Recordings a crash cut off, as they lie on disk at the next start.
    TemporaryHome home;
    const QString withAudio = home.recordings() + QStringLiteral("/recording_1.wav");
    const QString empty = home.recordings() + QStringLiteral("/recording_2.wav");
    const QString intact = home.recordings() + QStringLiteral("/recording_3.wav");
    const QByteArray cutOff = wavBytes(64000, true);
    // 64000 bytes of audio, so the header sizes after repair are known.
    writeFile(withAudio, cutOff);
    writeFile(empty, wavBytes(0, true));
    writeFile(intact, wavBytes(3200));

    Fixture fixture(secondaryWindow);
    // The settings window does not start by itself, so the test starts it.
    if (secondaryWindow)
        awaitTask(fixture.notifier()->initialize()); // never starts by itself there
    QTRY_COMPARE(fixture.state().status, InitializationStatus::ready);

    QCOMPARE(readBytes(intact), wavBytes(3200));
    if (secondaryWindow) {
        // Nothing is repaired from the settings window: both cut-off files stay as they were.
        QCOMPARE(readBytes(withAudio), cutOff);
        QVERIFY(QFileInfo::exists(empty));
        return;
    }
    // The audio is kept, with the sizes its length gives; the empty file goes.
    const QByteArray repaired = readBytes(withAudio);
    // Same size: only header fields are rewritten.
    QCOMPARE(repaired.size(), cutOff.size());
    // In a WAV header the RIFF size at byte 4 is 36 plus the data size, here 36 + 64000 = 64036;
    // the data size sits at byte 40.
    QCOMPARE(qFromLittleEndian<quint32>(repaired.constData() + 4), quint32(36 + 64000));
    QCOMPARE(qFromLittleEndian<quint32>(repaired.constData() + 40), quint32(64000));
    // The samples after the 44-byte header are unchanged.
    QCOMPARE(repaired.mid(44), cutOff.mid(44));
    QVERIFY(!QFileInfo::exists(empty));
}

void TestInitialization::textForms()
{
    const InitializationState state = InitializationState{}.copyWith(
        QStringLiteral("Verifying model integrity"), InitializationStatus::verifyingModel, {}, 0.456);
    // Progress is shown as a percentage: 0.456 gives 45.6%.
    QCOMPARE(state.toString(),
             QStringLiteral("InitializationState(status: InitializationStatus.verifyingModel, "
                            "progress: 45.6%, step: Verifying model integrity)"));
    // Passing no step clears it while the progress stays.
    QCOMPARE(state.copyWith(std::nullopt).step, std::nullopt); // the step is always replaced
    QCOMPARE(state.copyWith(std::nullopt).downloadProgress, 0.456);
}

using Samples = QList<QPair<qint64, qint64>>;

// Each sample is elapsed milliseconds and bytes received so far; sizes are in decimal units, so
// 147951465 bytes shows as "148 MB".
void TestInitialization::downloadFigures_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<Samples>("samples"); // elapsed ms, bytes
    QTest::addColumn<QString>("text");
    QTest::newRow("too early for a speed")
        << qint64(147951465) << Samples{{0, 0}, {200, 1000000}} << "1.0 MB of 148 MB";
    // 24000000 bytes per second is 24 MB/s; the 99951465 bytes left take about 4.2 s, shown as "5
    // s".
    QTest::newRow("steady") << qint64(147951465) << Samples{{0, 0}, {1000, 24000000}, {2000, 48000000}}
                            << "48 MB of 148 MB · 24 MB/s · 5 s left";
    // Only the last seconds count: a stall shows at once.
    QTest::newRow("stalled") << qint64(147951465)
                             << Samples{{0, 0}, {1000, 48000000}, {5000, 48000000}, {6000, 48100000}}
                             << "48 MB of 148 MB · 20 KB/s · 1 h 23 min left";
    // Nothing is left, so no time left is shown.
    QTest::newRow("done") << qint64(8400000) << Samples{{0, 0}, {1000, 8400000}}
                          << "8.4 MB of 8.4 MB · 8.4 MB/s";
}

void TestInitialization::downloadFigures()
{
    QFETCH(qint64, total);
    QFETCH(Samples, samples);
    QFETCH(QString, text);
    DownloadFigures figures(total);
    QString last;
    for (const auto &[elapsed, bytes] : samples)
        last = figures.update(bytes, std::chrono::milliseconds(elapsed));
    QCOMPARE(last, text);
    // After a restart the earlier samples give no speed, so only the amounts are shown.
    figures.restart(); // a new attempt: no speed from the old one
    QCOMPARE(figures.update(0, std::chrono::milliseconds(0)),
             QStringLiteral("0 B of %1").arg(DownloadFigures::formatBytes(total)));
    // The arguments are the wait in seconds, the attempt and the number of attempts.
    QCOMPARE(DownloadFigures::retryText(4, 2, 3),
             QStringLiteral("Connection failed, retrying in 4 s (attempt 2 of 3)"));
}

// Runs the tests on a core application without a GUI.
QTEST_GUILESS_MAIN(TestInitialization)
#include "tst_initialization.moc"
