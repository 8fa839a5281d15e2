// The home page's logic without a window: the level history, the content
// and control-bar tables, and the page model over a registry with a scripted
// microphone (levels, permission, info messages, the expanded flag).

#include "core/audio/recorder_providers.h"
#include "features/initialization/providers/initialization_providers.h"
#include "features/recording/controllers/home_page_view_model.h"
#include "features/recording/models/home_page_rules.h"
#include "features/recording/models/level_history.h"
#include "features/recording/providers/expanded_view_provider.h"
#include "features/recording/providers/recording_providers.h"
#include "features/transcription/providers/transcription_providers.h"
#include "features/workflow/providers/voice_to_text_providers.h"
#include "shared/providers/app_providers.h"
#include "support/await_task.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace HomePageRules;

namespace {

// Microphone double driven by its public fields: the permission check reports `permission`, a
// request counts itself and switches `permission` to `permissionAfterRequest`, and `level` and
// `frame` emit the recorder's signals at once so each test can push input synchronously.
class ScriptedMicrophone : public AudioRecorder {
public:
    // Starts undetermined, which the page shows as Grant Mic; tests set it before building the
    // page to choose the first state.
    QString permission = QStringLiteral("notDetermined");
    // Becomes `permission` on each request, so a test scripts whether the next dialog is granted
    // or refused.
    QString permissionAfterRequest = QStringLiteral("authorized");
    // Counts both the page's requests and the recording holder's own, which lets tests tell
    // whether a start asked again.
    int requests = 0;
    bool recording = false;

    void level(double value) { emit volumeChanged(value); }
    void frame(const QByteArray &pcm) { emit audioFrame(pcm); }
    QCoro::Task<> start(AudioProcessingSettings) override
    {
        recording = true;
        co_return;
    }
    QCoro::Task<QByteArray> stop() override
    {
        recording = false;
        // Stop hands back a fixed buffer of zero bytes as the recording.
        co_return QByteArray(32000, '\0');
    }
    // A copy: g++ 12 moves a member named in co_return out of the object.
    QCoro::Task<QString> checkMicrophonePermission() override { co_return QString(permission); }
    // The request result is true only when the scripted outcome is exactly "authorized"; "denied"
    // leaves the permission changed but reports false.
    QCoro::Task<bool> requestMicrophonePermission() override
    {
        ++requests;
        permission = permissionAfterRequest;
        co_return permission == QLatin1String("authorized");
    }
    // Mirrors start and stop, so the holder sees a recording in progress between them.
    bool isRecording() const override { return recording; }
    QCoro::Task<> dispose() override { co_return; }
};

// Start and stop that do nothing: these tests drive the recording holder
// themselves and build no voice-to-text controller.
HomePageViewModel::RecordingActions noDictation()
{
    // The first lambda fills the start slot and the second the stop slot; both finish at once, so
    // nothing beyond the holder's own calls reaches the microphone.
    return {[]() -> QCoro::Task<> { co_return; }, []() -> QCoro::Task<> { co_return; }};
}

// Only status and level are set; every other field keeps its default, which `LevelHistory::update`
// ignores in these cases.
RecordingState recordingAt(RecordingStatus status, double level)
{
    RecordingState state;
    state.status = status;
    state.volumeLevel = level;
    return state;
}

} // namespace

// Each private slot is one QtTest case run in declaration order; a slot ending in `_data` fills
// the rows for the slot of the same name without it.
class TestHomePage : public QObject {
    Q_OBJECT

private slots:
    void levelHistoryKeepsTheNewest125AndClearsWhenRecordingEnds();
    void waveformContentTable_data();
    void waveformContentTable();
    void expandedLayoutNeedsTheHeight_data();
    void expandedLayoutNeedsTheHeight();
    void controlBar_data();
    void controlBar();
    void startWaitsForAModel();
    void pageFollowsTheRecording();
    void pageWaitsForTheModelAndTellsDictationNotes();
    void levelsReachThePaintersWithoutALayoutChange_data();
    void levelsReachThePaintersWithoutALayoutChange();
    void grantMicAsksThenQueriesThePermissionAgain();
    void startAndStopGoThroughTheRecordingActions();
    void noMicrophoneIsSaidInsteadOfGrantMic();
    void transcriptThatWasNotSavedIsSaid();
};

void TestHomePage::levelHistoryKeepsTheNewest125AndClearsWhenRecordingEnds()
{
    LevelHistory history;
    // `update` returns whether the history changed, so an idle status both keeps nothing and
    // reports false.
    QVERIFY(!history.update(recordingAt(RecordingStatus::idle, 0.3))); // not recording: nothing kept
    // While recording, each of the 30 updates adds one entry and reports a change.
    for (int i = 0; i < 30; ++i)
        QVERIFY(history.update(recordingAt(RecordingStatus::recording, i / 100.0)));
    QCOMPARE(history.entries().size(), 30);
    // 170 more updates make 200 in all; the oldest 75 are dropped, so the first kept is i = 75,
    // that is 0.075, and the last is 0.199.
    for (int i = 30; i < 200; ++i)
        history.update(recordingAt(RecordingStatus::recording, i / 1000.0));
    QCOMPARE(history.entries().size(), 125);
    QCOMPARE(history.entries().first(), 75 / 1000.0);
    QCOMPARE(history.entries().last(), 199 / 1000.0);

    // Leaving recording counts as a change because it empties the history, even with a zero level.
    QVERIFY(history.update(recordingAt(RecordingStatus::processing, 0.0)));
    QVERIFY(history.entries().isEmpty());
}

// Recording status wins over a finished transcript, and the height comes from the transcript and
// expanded flag only: 200 needs both a transcript and expanded, and every other row is 60.
void TestHomePage::waveformContentTable_data()
{
    QTest::addColumn<RecordingStatus>("recording");
    QTest::addColumn<TranscriptionStatus>("transcription");
    QTest::addColumn<bool>("hasTranscript");
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<WaveformContent>("content");
    QTest::addColumn<double>("height");
    using R = RecordingStatus;
    using T = TranscriptionStatus;
    using W = WaveformContent;
    // The box keeps the transcript's height; the oscilloscope stays 60 high in it.
    QTest::addRow("recording beats a finished transcript")
        << R::recording << T::completed << true << true << W::oscilloscope << 200.0;
    // The transcribing panel needs the recording to have reached completed; while it is still
    // processing, the level history shows even though transcription is already under way.
    QTest::addRow("processing") << R::processing << T::transcribing << false << false << W::levelHistory
                                << 60.0;
    QTest::addRow("finished, expanded")
        << R::completed << T::completed << true << true << W::transcriptArea << 200.0;
    // The same finished transcript is a single 60-high line when collapsed and a 200-high area
    // when expanded.
    QTest::addRow("finished, collapsed")
        << R::completed << T::completed << true << false << W::transcriptLine << 60.0;
    // Expanded with no text falls back to the level history at 60, as does the error row below.
    QTest::addRow("finished with no text")
        << R::idle << T::completed << false << true << W::levelHistory << 60.0;
    QTest::addRow("transcribing") << R::completed << T::transcribing << false << false << W::transcribing
                                  << 60.0;
    QTest::addRow("idle") << R::idle << T::idle << false << false << W::levelHistory << 60.0;
    QTest::addRow("error") << R::error << T::error << false << true << W::levelHistory << 60.0;
}

void TestHomePage::waveformContentTable()
{
    QFETCH(RecordingStatus, recording);
    QFETCH(TranscriptionStatus, transcription);
    QFETCH(bool, hasTranscript);
    QFETCH(bool, expanded);
    QFETCH(WaveformContent, content);
    QFETCH(double, height);
    // Brace order is recording, transcription, hasTranscript, expanded; both rules read the same
    // inputs, so content and height cannot disagree.
    const WaveformInputs inputs{recording, transcription, hasTranscript, expanded};
    QCOMPARE(waveformContent(inputs), content);
    QCOMPARE(waveformHeightFor(inputs), height);
}

// The threshold is inclusive: 350 passes, 349 does not, and a collapsed page never gets the
// expanded layout at any height.
void TestHomePage::expandedLayoutNeedsTheHeight_data()
{
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("expandedLayout");
    QTest::addRow("expanded and tall") << true << 800.0 << true;
    QTest::addRow("expanded, exactly 350") << true << 350.0 << true;
    QTest::addRow("expanded but short") << true << 349.0 << false;
    QTest::addRow("collapsed and tall") << false << 800.0 << false;
}

void TestHomePage::expandedLayoutNeedsTheHeight()
{
    QFETCH(bool, expanded);
    QFETCH(double, height);
    QFETCH(bool, expandedLayout);
    QCOMPARE(showsExpandedLayout(expanded, height), expandedLayout);
}

// An unknown permission counts as not granted, and a running upload overrides every status to no
// button with Settings disabled, even when the permission is refused.
void TestHomePage::controlBar_data()
{
    QTest::addColumn<RecordingStatus>("recording");
    QTest::addColumn<bool>("uploadBusy");
    QTest::addColumn<std::optional<bool>>("granted");
    QTest::addColumn<PrimaryAction>("action");
    QTest::addColumn<bool>("settingsEnabled");
    using R = RecordingStatus;
    using P = PrimaryAction;
    // An empty optional stands for a permission check that has not answered yet.
    const std::optional<bool> unknown;
    QTest::addRow("idle, granted") << R::idle << false << std::optional<bool>(true) << P::start << true;
    QTest::addRow("idle, refused") << R::idle << false << std::optional<bool>(false) << P::grantMicrophone
                                   << true;
    QTest::addRow("idle, not yet known") << R::idle << false << unknown << P::grantMicrophone << true;
    QTest::addRow("recording") << R::recording << false << std::optional<bool>(true) << P::stop << false;
    QTest::addRow("processing: no button")
        << R::processing << false << std::optional<bool>(true) << P::none << false;
    QTest::addRow("completed: start again")
        << R::completed << false << std::optional<bool>(true) << P::start << true;
    QTest::addRow("upload running") << R::idle << true << std::optional<bool>(true) << P::none << false;
    QTest::addRow("upload running, no permission")
        << R::completed << true << std::optional<bool>(false) << P::none << false;
}

void TestHomePage::controlBar()
{
    QFETCH(RecordingStatus, recording);
    QFETCH(bool, uploadBusy);
    QFETCH(std::optional<bool>, granted);
    QFETCH(PrimaryAction, action);
    QFETCH(bool, settingsEnabled);
    // Each row runs collapsed and expanded, since only the expand tooltip may depend on the flag.
    for (const bool expanded : {false, true}) {
        const ControlBar bar = HomePageRules::controlBar({recording, uploadBusy, granted, expanded});
        QCOMPARE(bar.primaryAction, action);
        QCOMPARE(bar.settingsEnabled, settingsEnabled);
        // The tooltip follows `settingsEnabled` alone, so the upload rows show the recording text
        // too.
        QCOMPARE(bar.settingsTooltip, settingsEnabled ? QStringLiteral("Settings")
                                                      : QStringLiteral("Settings disabled during recording"));
        QCOMPARE(bar.showsUploadProgress, uploadBusy);
        QCOMPARE(bar.expandTooltip,
                 expanded ? QStringLiteral("Collapse window") : QStringLiteral("Expand window"));
    }
}

void TestHomePage::startWaitsForAModel()
{
    // Brace order is recording, upload busy, microphone granted, expanded; `modelLoaded` is set by
    // name after it.
    ControlBarInputs inputs{RecordingStatus::idle, false, std::optional<bool>(true), false};
    inputs.modelLoaded = false;
    ControlBar bar = HomePageRules::controlBar(inputs);
    QCOMPARE(bar.primaryAction, PrimaryAction::start); // shown, for the hotkey it names
    QVERIFY(!bar.startEnabled);
    QCOMPARE(bar.startTooltip, QStringLiteral("No model loaded"));
    QVERIFY(bar.settingsEnabled); // a model is chosen there

    inputs.modelLoaded = true;
    bar = HomePageRules::controlBar(inputs);
    QVERIFY(bar.startEnabled);
    QCOMPARE(bar.startTooltip, QString());

    // Grant Mic and Stop never wait for the model.
    inputs.modelLoaded = false;
    inputs.microphoneGranted = false;
    // With the permission refused the primary action is Grant Mic, and it stays enabled without a
    // model.
    QVERIFY(HomePageRules::controlBar(inputs).startEnabled);
    inputs.recording = RecordingStatus::recording;
    QCOMPARE(HomePageRules::controlBar(inputs).primaryAction, PrimaryAction::stop);
    // Stop is also enabled with no model, so a recording can always be ended.
    QVERIFY(HomePageRules::controlBar(inputs).startEnabled);
}

// Members are built in declaration order, so the temporary folder exists before the constructor
// body uses its path, and it is removed only after the registry and microphone are destroyed.
struct PageFixture {
    QTemporaryDir folder;
    std::shared_ptr<ScriptedMicrophone> microphone = std::make_shared<ScriptedMicrophone>();
    std::unique_ptr<Registry> registry;

    PageFixture()
    {
        // Settings files and the home folder both point into the temporary folder, so preferences
        // written by one test do not leak into the next.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
        qputenv("HOME", folder.path().toUtf8());
        // Overrides the preferences and the audio recorder, so the recording holder read from this
        // registry drives the scripted microphone.
        registry = std::make_unique<Registry>(std::vector<Override>{
            overrideWithValue(sharedPreferencesProvider, loadPreferences()),
            overrideWithValue<std::shared_ptr<AudioRecorder>>(audioRecorderProvider, microphone)});
    }
    std::shared_ptr<RecordingNotifier> recording()
    {
        return registry->read(recordingNotifierProvider.notifier);
    }
};

void TestHomePage::pageFollowsTheRecording()
{
    PageFixture fixture;
    // Authorized from the start, so the page never asks and no info message is expected.
    fixture.microphone->permission = QStringLiteral("authorized");
    HomePageViewModel page(*fixture.registry, noDictation());
    QSignalSpy infos(&page, &HomePageViewModel::infoMessageShown);
    // Polled, because the page's first permission check may finish after the constructor returns.
    QTRY_COMPARE(page.primaryAction(), HomePageViewModel::PrimaryAction::Start);
    QCOMPARE(page.waveformContent(), HomePageViewModel::WaveformContent::LevelHistory);

    awaitTask(fixture.recording()->startRecording());
    QCOMPARE(page.recordingStatus(), HomePageViewModel::RecordingStatus::Recording);
    QCOMPARE(page.waveformContent(), HomePageViewModel::WaveformContent::Oscilloscope);
    QCOMPARE(page.primaryAction(), HomePageViewModel::PrimaryAction::Stop);
    QVERIFY(!page.settingsEnabled());
    QCOMPARE(page.settingsTooltip(), QStringLiteral("Settings disabled during recording"));
    // The start may itself publish a level, so only the count before the pushed levels is taken,
    // and it must be under the cap.
    const qsizetype before = page.levelHistory().size(); // the start itself published
    // 200 levels cycle 0.00 to 0.49; the last, i = 199, gives 199 % 50 = 49, so 0.49, and the
    // history holds the newest 125.
    for (int i = 0; i < 200; ++i)
        fixture.microphone->level(0.01 * (i % 50));
    QCOMPARE(page.levelHistory().size(), 125);
    QCOMPARE(page.levelHistory().last(), 0.01 * 49);
    QVERIFY(before < 125);

    awaitTask(fixture.recording()->stopRecording());
    // Stopping leaves the recording status, which empties the history as in the first test.
    QVERIFY(page.levelHistory().isEmpty());
    QCOMPARE(page.primaryAction(), HomePageViewModel::PrimaryAction::Start);
    QVERIFY(page.settingsEnabled());
    QCOMPARE(infos.count(), 0);

    // A transcript arrives: collapsed it is a line, expanded a text area.
    fixture.registry->read(transcriptionNotifierProvider.notifier)
        ->updateFromUploadResult(QStringLiteral("Hello from the page."), 120, std::nullopt, 0.9);
    QCOMPARE(page.transcribedText(), QStringLiteral("Hello from the page."));
    QCOMPARE(page.waveformContent(), HomePageViewModel::WaveformContent::TranscriptLine);
    // 800 is above the 350 threshold, but the page is still collapsed, so the layout stays
    // compact.
    page.setAvailableHeight(800);
    QVERIFY(!page.expandedLayout());
    // Toggling flips `expanded` and, at 800 high, the layout, the tooltip and the 200-high
    // transcript area all follow.
    page.toggleExpanded();
    QVERIFY(page.expanded());
    QVERIFY(page.expandedLayout());
    QCOMPARE(page.expandTooltip(), QStringLiteral("Collapse window"));
    QCOMPARE(page.waveformContent(), HomePageViewModel::WaveformContent::TranscriptArea);
    QCOMPARE(page.waveformHeight(), 200.0);
    // At 300, under 350, the layout falls back while `expanded` itself stays set.
    page.setAvailableHeight(300);
    QVERIFY(!page.expandedLayout());
    // The toggle is persisted in shared preferences under `is_expanded_view`.
    QCOMPARE(fixture.registry->read(sharedPreferencesProvider)->value("is_expanded_view").toBool(), true);

    // The upload seam: a running upload hides Start and disables Settings.
    page.setUploadBusy(true);
    QCOMPARE(page.primaryAction(), HomePageViewModel::PrimaryAction::None);
    QVERIFY(!page.settingsEnabled());
    QVERIFY(page.showsUploadProgress());

    page.copyToClipboard(QStringLiteral("Hello from the page."));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Hello from the page."));
}

void TestHomePage::pageWaitsForTheModelAndTellsDictationNotes()
{
    PageFixture fixture;
    fixture.microphone->permission = QStringLiteral("authorized");
    HomePageViewModel page(*fixture.registry, noDictation());
    QTRY_COMPARE(page.primaryAction(), HomePageViewModel::PrimaryAction::Start);
    // No model-loaded state has been set in this registry, so Start is shown but disabled.
    QVERIFY(!page.startEnabled()); // no start-up sequence has loaded one
    QCOMPARE(page.startTooltip(), QStringLiteral("No model loaded"));
    QSignalSpy controls(&page, &HomePageViewModel::controlsChanged);
    // Setting the provider emits `controlsChanged` synchronously, so the count is checked without
    // waiting.
    fixture.registry->setState(modelLoadedProvider, true);
    QVERIFY(controls.count() > 0);
    QVERIFY(page.startEnabled());
    QCOMPARE(page.startTooltip(), QString());

    // Each note once, and the same note again for the next dictation.
    QSignalSpy notices(&page, &HomePageViewModel::noticeShown);
    const auto note = std::optional<QString>(QStringLiteral("No speech detected"));
    // The notice is shown once as it is set; the page then puts the provider back to empty, so
    // setting the same text again is a new change and shows a second time.
    fixture.registry->setState(dictationNoticeProvider, note);
    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.first().at(0).toString(), QStringLiteral("No speech detected"));
    QTRY_COMPARE(fixture.registry->read(dictationNoticeProvider), std::optional<QString>());
    fixture.registry->setState(dictationNoticeProvider, note);
    QCOMPARE(notices.count(), 2);
}

void TestHomePage::levelsReachThePaintersWithoutALayoutChange_data()
{
    // Chooses whether the input is a raw audio frame or a plain level, to cover both paths to the
    // painters.
    QTest::addColumn<bool>("samples");
    QTest::newRow("live level") << false;
    QTest::newRow("oscilloscope samples") << true;
}

// Every binding of the page hangs on its status and transcript signals; a
// level arrives many times a second and must move the painters only. The
// transcription holder mirrors each level into its own state too.
void TestHomePage::levelsReachThePaintersWithoutALayoutChange()
{
    QFETCH(bool, samples);
    PageFixture fixture;
    fixture.microphone->permission = QStringLiteral("authorized");
    HomePageViewModel page(*fixture.registry, noDictation());
    QTRY_COMPARE(page.primaryAction(), HomePageViewModel::PrimaryAction::Start);
    // One spy per signal group; a single level must move only `levelsChanged` and
    // `levelHistoryChanged`.
    QSignalSpy layout(&page, &HomePageViewModel::layoutChanged);
    QSignalSpy recording(&page, &HomePageViewModel::recordingChanged);
    QSignalSpy transcription(&page, &HomePageViewModel::transcriptionChanged);
    QSignalSpy controls(&page, &HomePageViewModel::controlsChanged);
    QSignalSpy levels(&page, &HomePageViewModel::levelsChanged);
    QSignalSpy history(&page, &HomePageViewModel::levelHistoryChanged);

    awaitTask(fixture.recording()->startRecording());
    QCOMPARE(page.waveformContent(), HomePageViewModel::WaveformContent::Oscilloscope);
    // The start itself does move the layout, recording and control signals.
    QVERIFY(layout.count() > 0);
    QVERIFY(recording.count() > 0);
    QVERIFY(controls.count() > 0);
    // Clears every spy so that only the next single input is counted.
    const auto clear = [&] {
        for (QSignalSpy *spy : {&layout, &recording, &transcription, &controls, &levels, &history})
            spy->clear();
    };
    clear();

    // Any non-empty frame will do; only the presence of samples is checked.
    if (samples)
        fixture.microphone->frame(QByteArray(3200, '\x40'));
    else
        fixture.microphone->level(0.4);
    QCOMPARE(levels.count(), 1);
    if (samples)
        QVERIFY(!page.audioSamples().isEmpty());
    else
        QCOMPARE(page.volumeLevel(), 0.4);
    // Both a frame and a level add exactly one history change.
    QCOMPARE(history.count(), 1);
    QCOMPARE(layout.count(), 0);
    QCOMPARE(recording.count(), 0);
    QCOMPARE(transcription.count(), 0);
    QCOMPARE(controls.count(), 0);
    // The transcription holder's state took the level while the page emitted no
    // `transcriptionChanged`.
    if (!samples) // the transcription holder saw the level, and the page was not moved by it
        QCOMPARE(fixture.registry->read(transcriptionNotifierProvider.notifier)->state().volumeLevel, 0.4);

    // Stopping moves the layout again and returns the content to the level history.
    awaitTask(fixture.recording()->stopRecording());
    QVERIFY(layout.count() > 0);
    QVERIFY(recording.count() > 0);
    QCOMPARE(page.waveformContent(), HomePageViewModel::WaveformContent::LevelHistory);
}

void TestHomePage::grantMicAsksThenQueriesThePermissionAgain()
{
    PageFixture fixture;
    HomePageViewModel page(*fixture.registry, noDictation());
    // The default permission is undetermined, so the page offers Grant Mic.
    QTRY_COMPARE(page.primaryAction(), HomePageViewModel::PrimaryAction::GrantMicrophone);

    // Refused: still Grant Mic, asked once.
    fixture.microphone->permissionAfterRequest = QStringLiteral("denied");
    // The request is refused; the short wait lets any follow-up permission check settle before the
    // action is read.
    awaitTask(page.requestMicrophonePermission());
    QCOMPARE(fixture.microphone->requests, 1);
    QTest::qWait(20);
    QCOMPARE(page.primaryAction(), HomePageViewModel::PrimaryAction::GrantMicrophone);
    // A dictation without the microphone shows the holder's error for the banner.
    QVERIFY(page.errorMessage().isEmpty());
    // With the permission still refused, the holder's start asks once more (the second request)
    // and then fails with an error beginning "Microphone".
    awaitTask(fixture.recording()->startRecording());
    QVERIFY2(page.errorMessage().startsWith(QStringLiteral("Microphone")), qPrintable(page.errorMessage()));
    QCOMPARE(fixture.microphone->requests, 2);

    fixture.microphone->permissionAfterRequest = QStringLiteral("authorized");
    // Not awaited, so the Start action is polled; this is the third request.
    page.grantMicrophone();
    QTRY_COMPARE(page.primaryAction(), HomePageViewModel::PrimaryAction::Start);
    QCOMPARE(fixture.microphone->requests, 3);

    // The recording holder's own request announces itself once.
    QSignalSpy infos(&page, &HomePageViewModel::infoMessageShown);
    // Back to undetermined, so the holder's start asks for itself and, granted, emits one
    // "Permission granted" message.
    fixture.microphone->permission = QStringLiteral("notDetermined");
    awaitTask(fixture.recording()->startRecording());
    QCOMPARE(infos.count(), 1);
    QCOMPARE(infos.first().first().toString(), QStringLiteral("Permission granted"));
    // A later level must not repeat the message.
    fixture.microphone->level(0.2); // no new message: no second dialog
    QCOMPARE(infos.count(), 1);
}

void TestHomePage::startAndStopGoThroughTheRecordingActions()
{
    PageFixture fixture;
    QStringList calls;
    HomePageViewModel::RecordingActions actions;
    // The lambdas capture `calls` by reference, which is safe here because the page lives only
    // inside this test.
    actions.startRecording = [&]() -> QCoro::Task<> {
        calls << QStringLiteral("start");
        co_return;
    };
    actions.stopRecording = [&]() -> QCoro::Task<> {
        calls << QStringLiteral("stop");
        throw AppException(QStringLiteral("no recording")); // logged, never out of the page
    };
    HomePageViewModel page(*fixture.registry, actions);
    // Neither call is awaited; the page runs the actions itself, so the poll waits for both names
    // in order.
    page.startRecording();
    page.stopRecording();
    QTRY_COMPARE(calls, (QStringList{"start", "stop"}));
}

// No microphone (none connected, no sound server): there is no permission
// to grant, so the page says what is missing, and Start looks again.
void TestHomePage::noMicrophoneIsSaidInsteadOfGrantMic()
{
    PageFixture fixture;
    // No microphone still gives Start rather than Grant Mic, since there is nothing to grant, and
    // the error message is set at once.
    fixture.microphone->permission = QStringLiteral("noMicrophone");
    HomePageViewModel page(*fixture.registry, noDictation());
    QTRY_COMPARE(page.primaryAction(), HomePageViewModel::PrimaryAction::Start);
    const QString message =
        QStringLiteral("No microphone available. Please connect a microphone and try again.");
    QCOMPARE(page.errorMessage(), message);

    // A start without a microphone says the same and asks for nothing.
    awaitTask(fixture.recording()->startRecording());
    // A start without a microphone ends in Error with the same message and never requests a
    // permission.
    QCOMPARE(page.recordingStatus(), HomePageViewModel::RecordingStatus::Error);
    QCOMPARE(page.errorMessage(), message);
    QCOMPARE(fixture.microphone->requests, 0);
    QCOMPARE(page.primaryAction(), HomePageViewModel::PrimaryAction::Start);

    // Plugged in: the next start records, and the message goes.
    fixture.microphone->permission = QStringLiteral("authorized");
    awaitTask(fixture.recording()->startRecording());
    QCOMPARE(page.recordingStatus(), HomePageViewModel::RecordingStatus::Recording);
    QTRY_VERIFY(page.errorMessage().isEmpty());
    awaitTask(fixture.recording()->stopRecording());
    QCOMPARE(page.primaryAction(), HomePageViewModel::PrimaryAction::Start);
    QVERIFY(page.errorMessage().isEmpty());
}

void TestHomePage::transcriptThatWasNotSavedIsSaid()
{
    PageFixture fixture;
    fixture.microphone->permission = QStringLiteral("authorized");
    HomePageViewModel page(*fixture.registry, noDictation());
    QSignalSpy changes(&page, &HomePageViewModel::errorMessageChanged);
    const auto transcription = fixture.registry->read(transcriptionNotifierProvider.notifier);
    transcription->updateFromUploadResult(QStringLiteral("Kept in the clipboard."), 80, std::nullopt, 0.9);
    QVERIFY(page.errorMessage().isEmpty());

    // A save failure sets the error message but keeps the transcript text on the page.
    transcription->reportSaveFailure(QStringLiteral("Transcript not saved: No space left on device"));
    QCOMPARE(page.errorMessage(), QStringLiteral("Transcript not saved: No space left on device"));
    QVERIFY(changes.count() > 0);
    QCOMPARE(page.transcribedText(), QStringLiteral("Kept in the clipboard."));

    // The next dictation starts clean.
    awaitTask(transcription->startRecording());
    QVERIFY(page.errorMessage().isEmpty());
}

// The moc include below is needed because the test class declares Q_OBJECT inside this .cpp file.
QTEST_MAIN(TestHomePage)
#include "tst_home_page.moc"
