// The dictation workflow over the real recording and transcription holders
// (scripted microphone and recogniser) and scripted hotkey, output,
// indicator and transcript services: the press table, the indicator, save
// then paste, no speech, and the mended faults (a start that did not record
// leaves the hotkey working; text that cannot be output is still saved; a
// hotkey refused at start can still be changed).

#include "features/workflow/controllers/voice_to_text_controller.h"
#include "platform/macos/audio_file_service_macos.h"
#include "platform/macos/transcription_file_service_macos.h"
#include "platform/macos/wav_file_writer_macos.h"
#include "shared/utils/async_delay.h"
#include "support/await_task.h"
#include "support/held_whisper.h"
#include "support/log_capture.h"
#include "support/scripted_microphone.h"
#include "support/scripted_whisper.h"
#include "support/small_disk.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every attempt is appended to registered before it is decided. With accept false the attempt
// returns false without throwing. A hotkey listed in refused throws a HotkeyException instead.
// Only a success stores the hotkey and its press callback.
class FakeHotkeys : public HotkeyManager {
public:
    bool accept = true;
    QStringList refused; // held by someone else, as a window manager holds Alt+Space
    PressCallback onPressed;
    std::optional<QString> current;
    QStringList registered;
    QStringList unregistered;
    bool disposed = false;
    // The wait comes after the attempt is recorded but before anything is registered. A dispose
    // during the wait therefore sees the attempt without a hotkey held.
    int answerDelayMs = 0; // the desktop's answer takes this long

    QCoro::Task<bool> registerHotkey(QString hotkey, PressCallback callback) override
    {
        registered.append(hotkey);
        if (answerDelayMs)
            co_await delay(std::chrono::milliseconds(answerDelayMs));
        if (!accept)
            co_return false;
        if (refused.contains(hotkey))
            throw HotkeyException(
                QStringLiteral("Failed to register hotkey: The combination %1 is already in use "
                               "by another application")
                    .arg(hotkey));
        current = hotkey;
        onPressed = std::move(callback);
        co_return true;
    }
    // Clears the current hotkey and the press callback whatever hotkey is named, so a later
    // press() does nothing.
    QCoro::Task<bool> unregisterHotkey(QString hotkey) override
    {
        unregistered.append(hotkey);
        current.reset();
        onPressed = nullptr;
        co_return true;
    }
    // Does not append to unregistered. A test reading unregistered therefore shows which single
    // hotkey the controller released through unregisterHotkey.
    QCoro::Task<> unregisterAll() override
    {
        current.reset();
        co_return;
    }
    QCoro::Task<> dispose() override
    {
        disposed = true;
        co_return;
    }
    std::optional<QString> registeredHotkey() const override { return current; }
    void setReleaseCallback(ReleaseCallback callback) override { onReleased = std::move(callback); }
    // Calls the stored press callback synchronously, standing in for a key press. Before a
    // registration succeeds, and after an unregistration, it does nothing.
    void press()
    {
        if (onPressed)
            onPressed();
    }
    void release()
    {
        if (onReleased)
            onReleased();
    }
    // Set only through setReleaseCallback and never cleared by unregistering, so release() keeps
    // reaching the controller.
    ReleaseCallback onReleased;
};

// With fails set, the paste throws before anything is recorded, so pasted stays empty. onPaste
// runs before the text is appended, letting a test observe the world at the moment of the paste.
class FakeOutput : public TextOutputService {
public:
    bool permitted = true;
    bool fails = false;
    QStringList pasted;
    std::function<void()> onPaste; // sees the world as the paste does

    QCoro::Task<bool> hasPermissions() override { co_return bool(permitted); }
    QCoro::Task<bool> pasteText(QString text) override
    {
        if (fails)
            throw TextOutputException(QStringLiteral("Failed to paste or copy text"));
        if (onPaste)
            onPaste();
        pasted.append(text);
        co_return true;
    }
    QCoro::Task<bool> copyToClipboard(QString) override { co_return true; }
    void dispose() override {}
};

// Records each call as a string that tests compare against expected lists. visible follows show
// and hide, and showMessage also clears it, standing in for an indicator that hides itself after a
// message.
class FakeIndicator : public FloatingIndicator {
public:
    QStringList calls;
    bool visible = false;
    QList<double> levels;

    QCoro::Task<bool> showTopCenter() override
    {
        calls.append(QStringLiteral("show"));
        visible = true;
        co_return true;
    }
    QCoro::Task<bool> hide() override
    {
        calls.append(QStringLiteral("hide"));
        visible = false;
        co_return true;
    }
    QCoro::Task<bool> setHotkey(QString hotkey) override
    {
        calls.append(QStringLiteral("hotkey ") + hotkey);
        co_return true;
    }
    QCoro::Task<bool> updateVolume(QList<double> values) override
    {
        // Appends every volume value, so levels.last() is the most recent value forwarded from the
        // microphone.
        levels += values;
        co_return true;
    }
    QCoro::Task<bool> showTranscribing() override
    {
        calls.append(QStringLiteral("transcribing"));
        // Reports whether the indicator was up, so showing "transcribing" on a hidden indicator
        // yields false.
        co_return bool(visible);
    }
    QCoro::Task<bool> showMessage(QString message) override
    {
        calls.append(QStringLiteral("message ") + message);
        visible = false; // hides by itself
        co_return true;
    }
    bool isVisible() const override { return visible; }
    void dispose() override {}
};

// Keeps every save and answers with a path numbered by the count of saves. The first save returns
// "/transcripts/Live/1.txt", which dictationByHotkey expects in the saved callback.
class FakeFiles : public TranscriptionFileService {
public:
    struct Saved {
        QString text;
        QString sourceName;
        TranscriptionFileSource source;
        std::optional<double> duration;
        std::optional<double> confidence;
    };
    QList<Saved> saved;

    QString defaultDirectory() override { return QStringLiteral("/transcripts"); }
    QCoro::Task<QString> saveTranscription(QString text, QString sourceName, TranscriptionFileSource source,
                                           std::optional<double> duration,
                                           std::optional<double> confidence) override
    {
        saved.append({text, sourceName, source, duration, confidence});
        co_return QStringLiteral("/transcripts/Live/%1.txt").arg(saved.size());
    }
    QCoro::Task<QList<TranscriptionFile>> listTranscriptions() override
    {
        co_return QList<TranscriptionFile>();
    }
    QCoro::Task<QString> readTranscription(QString) override { co_return QString(); }
    QCoro::Task<QString> renameTranscription(QString path, QString) override { co_return QString(path); }
    QCoro::Task<> deleteTranscription(QString) override { co_return; }
    QCoro::Task<> openFile(QString) override { co_return; }
    QCoro::Task<> revealFile(QString) override { co_return; }
};

// Wires a real RecordingNotifier and TranscriptionNotifier over the scripted microphone and
// recogniser, alongside the fakes above. The lambdas capture this, so each test keeps the fixture
// on its stack for as long as the controller runs.
struct Fixture {
    QTemporaryDir folder;
    SettingsState settings;
    std::shared_ptr<ScriptedMicrophone> microphone = std::make_shared<ScriptedMicrophone>();
    std::shared_ptr<HeldWhisper> whisper = std::make_shared<HeldWhisper>();
    std::shared_ptr<RecordingNotifier> recording;
    std::shared_ptr<TranscriptionNotifier> transcription;
    std::shared_ptr<FakeHotkeys> hotkeys = std::make_shared<FakeHotkeys>();
    std::shared_ptr<FakeOutput> output = std::make_shared<FakeOutput>();
    std::shared_ptr<FakeIndicator> indicator = std::make_shared<FakeIndicator>();
    std::shared_ptr<FakeFiles> files = std::make_shared<FakeFiles>();
    // The member order matters here: folder is declared before pending, so the temporary directory
    // exists when this path is built.
    std::shared_ptr<PendingDictations> pending =
        std::make_shared<PendingDictations>(folder.filePath(QStringLiteral("state/.pending-dictations")));
    // Where transcripts go: the fake above unless a test gives the real service.
    std::shared_ptr<TranscriptionFileService> fileService;
    bool mainWindowVisible = false;
    bool modelLoaded = true;
    bool addSpace = false;
    QStringList refusals; // starts turned down, with their reason
    int mainWindowAnswerDelayMs = 0;
    int noSpeech = 0;
    // Each entry pairs the saved transcript's path with the recording path reported alongside it.
    QList<QPair<QString, std::optional<QString>>> savedCallbacks;
    QStringList storedHotkeys;
    QList<HotkeyStatus> statuses;
    QStringList fallbackNotices;
    // One entry per text that reached the user.
    QList<std::chrono::milliseconds> delivered; // stop-to-text times
    QList<bool> delivering;                     // each change of "the text is on its way"
    std::shared_ptr<VoiceToTextController> controller;

    // An empty recordingFolder means the temporary folder. A non-null transcripts service replaces
    // the fake one.
    explicit Fixture(AutoSaveMode autoSave = AutoSaveMode::all, const QString &recordingFolder = {},
                     std::shared_ptr<TranscriptionFileService> transcripts = nullptr)
        : fileService(transcripts ? std::move(transcripts) : files)
    {
        settings.recordingAudioDirectory = recordingFolder.isEmpty() ? folder.path() : recordingFolder;
        settings.maxHallucinationRetries = 1;
        // The settings lambdas return a copy of the current settings on each call. A test can
        // therefore change f.settings after construction, for example the hotkey, and the
        // controller reads the new value on its next call.
        recording = std::make_shared<RecordingNotifier>(
            microphone, std::make_shared<NoDetector>(), std::make_shared<WavFileWriterMacOS>(),
            [this]() -> QCoro::Task<SettingsState> { co_return SettingsState(settings); });
        transcription = std::make_shared<TranscriptionNotifier>(
            recording, std::make_shared<UnifiedTranscriptionService>(whisper),
            std::make_shared<AudioFileServiceMacOS>(ChannelMessenger::instance()), nullptr, microphone,
            [this] { return settings; }, TranscriptionVocabulary{});
        // A positional aggregate: the entries must stay in the order of the Collaborators
        // declaration. The five lambdas give the main window's visibility, the settings, the
        // hotkey store, the model check and the add-space choice.
        VoiceToTextController::Collaborators parts{
            hotkeys,
            recording,
            transcription,
            output,
            indicator,
            fileService,
            [this]() -> QCoro::Task<bool> {
                // The delay keeps a start suspended for that long, so a test can press or release
                // while the start is still under way.
                if (mainWindowAnswerDelayMs)
                    co_await delay(std::chrono::milliseconds(mainWindowAnswerDelayMs));
                co_return bool(mainWindowVisible);
            },
            [this]() -> QCoro::Task<SettingsState> { co_return SettingsState(settings); },
            [this](QString hotkey) -> QCoro::Task<> {
                storedHotkeys.append(hotkey);
                co_return;
            },
            [this] { return modelLoaded; },
            [this] { return addSpace; },
            pending};
        // The callbacks are positional too: no speech, transcript saved, hotkey status, fallback
        // hotkey, stop-to-text time, delivering on/off, and refusal reason.
        controller = std::make_shared<VoiceToTextController>(
            parts, autoSave,
            VoiceToTextController::Callbacks{
                [this] { ++noSpeech; },
                [this](const QString &saved, const std::optional<QString> &wav) {
                    savedCallbacks.append({saved, wav});
                },
                [this](const HotkeyStatus &status) { statuses.append(status); },
                [this](const QString &hotkey) { fallbackNotices.append(hotkey); },
                [this](std::chrono::milliseconds stopToText) { delivered.append(stopToText); },
                [this](bool on) { delivering.append(on); },
                [this](const QString &reason) { refusals.append(reason); }});
    }
    // Returns bare file names, not paths. Tests compare them with a transcript's sourceName and
    // join them with folder.filePath when they need the full path.
    QStringList recordings() const
    {
        return QDir(settings.recordingAudioDirectory).entryList({QStringLiteral("*.wav")});
    }
    // A dictation of a second whose recognition is held back once it is asked for.
    void dictateAndHoldTheText()
    {
        hotkeys->press();
        QTRY_COMPARE(recording->state().status, RecordingStatus::recording);
        microphone->deliver(testSpeech(16000));
        whisper->held = true;
        hotkeys->press();
        QTRY_COMPARE(whisper->inFlight, 1);
    }
    // One press that starts a dictation, a second of speech, one press that ends it.
    void dictate()
    {
        hotkeys->press();
        QTRY_COMPARE(recording->state().status, RecordingStatus::recording);
        microphone->deliver(testSpeech(16000));
        hotkeys->press();
        QTRY_VERIFY(transcription->state().status == TranscriptionStatus::completed ||
                    transcription->state().status == TranscriptionStatus::idle);
    }
};

} // namespace

class TestVoiceToTextController : public QObject {
    Q_OBJECT

private slots:
    void dictationByHotkey();
    void autoSaveModes_data();
    void autoSaveModes();
    void spaceAfterEachDictation_data();
    void spaceAfterEachDictation();
    void noSpeechLeavesNothingBehind();
    void noIndicatorOverTheMainWindow();
    void indicatorReadsTranscribingUntilTheTextLands();
    void nextDictationWhileTheTextIsOnItsWay();
    void overlappingDictationsKeepTheirOwnRecordings();
    void quitLetsAShortRecognitionLandAndKeepsTheRest_data();
    void quitLetsAShortRecognitionLandAndKeepsTheRest();
    void quitWhileRecordingKeepsTheRecordingForLater();
    void noSpeechIsToldWhereTheUserLooks_data();
    void noSpeechIsToldWhereTheUserLooks();
    void quickSecondPressIsIgnored();
    void noStartWithoutAModel_data();
    void noStartWithoutAModel();
    void startWithoutRecordingKeepsTheHotkeyWorking();
    void textThatCannotBeOutputIsStillSaved();
    void recordingErrorEndsTheDictation();
    void emptyHotkeySettingRegistersTheDefault();
    void refusedHotkeyCanStillBeChanged();
    void refusedDefaultFallsBack_data();
    void refusedDefaultFallsBack();
    void changeHotkeyNeedsInitialization();
    void disposeReleasesOnlyItsHotkey();
    void disposeWhileRegisteringLetsTheHotkeyGo_data();
    void disposeWhileRegisteringLetsTheHotkeyGo();
    void lostMicrophoneEndsTheDictationWithItsText();
    void fullDiskEndsTheDictationWithWhatWasWritten();
    void transcriptThatCannotBeSavedIsStillPasted_data();
    void transcriptThatCannotBeSavedIsStillPasted();
    void holdToTalkRecordsUntilTheRelease();
    void releaseBeforeTheRecordingStartedStopsItOnceStarted();
    void releaseInToggleModeChangesNothing();
    void outsideStartAndStopOnlyDoTheirOwnHalf();
    void cancelThrowsTheDictationAway();
};

void TestVoiceToTextController::dictationByHotkey()
{
    Fixture f;
    f.settings.hotkey = QStringLiteral("ctrl+shift+d");
    f.whisper->answers = {{QStringLiteral("Hello there"), 0.75}};
    awaitTask(f.controller->initialize());
    QVERIFY(f.controller->isHotkeyRegistered());

    f.hotkeys->press();
    QTRY_COMPARE(f.recording->state().status, RecordingStatus::recording);
    QVERIFY(f.controller->isDictationActive());
    // A start shows the indicator first and then tells it the hotkey, so the indicator can display
    // it.
    QCOMPARE(f.indicator->calls, (QStringList{"show", "hotkey ctrl+shift+d"}));
    emit f.microphone->volumeChanged(0.3);
    QCOMPARE(f.indicator->levels.last(), 0.3);
    f.microphone->deliver(testSpeech(16000));
    QTest::qWait(150); // let the recording's clock move
    // The timer starts just before the stopping press, so any stop-to-text time measured within
    // that stop cannot exceed it.
    QElapsedTimer sinceStop;
    sinceStop.start();
    f.hotkeys->press();
    QTRY_COMPARE(f.output->pasted, QStringList{"Hello there"});
    // The stop-to-text time of the delivered text, measured within this stop.
    QTRY_COMPARE(f.delivered.size(), 1);
    QVERIFY(f.delivered.first().count() >= 0);
    QVERIFY(f.delivered.first().count() <= sinceStop.elapsed());

    QCOMPARE(f.indicator->calls.last(), QStringLiteral("hide"));
    QVERIFY(!f.controller->isDictationActive());
    QCOMPARE(f.recordings().size(), 1);
    QCOMPARE(f.files->saved.size(), 1);
    const FakeFiles::Saved saved = f.files->saved.first();
    QCOMPARE(saved.text, QStringLiteral("Hello there"));
    // sourceName holds the WAV file's bare name, while the saved callback below carries its full
    // path.
    QCOMPARE(saved.sourceName, f.recordings().first());
    QCOMPARE(saved.source, TranscriptionFileSource::liveRecording);
    QCOMPARE(saved.confidence, 0.75);
    QVERIFY(saved.duration && *saved.duration > 0.0);
    QCOMPARE(f.savedCallbacks.size(), 1);
    QCOMPARE(f.savedCallbacks.first().first, QStringLiteral("/transcripts/Live/1.txt"));
    QCOMPARE(f.savedCallbacks.first().second, f.folder.filePath(f.recordings().first()));

    // The next press starts the next dictation.
    f.hotkeys->press();
    QTRY_COMPARE(f.recording->state().status, RecordingStatus::recording);
}

// With one second of speech, longOnly still saves, exactly as all does; none pastes without
// saving.
void TestVoiceToTextController::autoSaveModes_data()
{
    QTest::addColumn<AutoSaveMode>("mode");
    QTest::addColumn<bool>("saved");
    QTest::newRow("none") << AutoSaveMode::none << false;
    QTest::newRow("long only") << AutoSaveMode::longOnly << true;
    QTest::newRow("all") << AutoSaveMode::all << true;
}

void TestVoiceToTextController::autoSaveModes()
{
    QFETCH(AutoSaveMode, mode);
    QFETCH(bool, saved);
    Fixture f(mode);
    f.whisper->answers = {{QStringLiteral("short"), 0.9}};
    awaitTask(f.controller->initialize());
    f.dictate();
    QTRY_COMPARE(f.output->pasted, QStringList{"short"});
    QCOMPARE(f.files->saved.size(), saved ? 1 : 0);
}

void TestVoiceToTextController::spaceAfterEachDictation_data()
{
    QTest::addColumn<bool>("addSpace");
    QTest::addColumn<QStringList>("pasted");
    // With the option on, each paste gets one trailing space: "First." is pasted as "First. ".
    QTest::newRow("on") << true << QStringList{"First. ", "Second. "};
    QTest::newRow("off") << false << QStringList{"First.", "Second."};
}

// The space goes to the paste only: the transcripts keep the text as it was.
void TestVoiceToTextController::spaceAfterEachDictation()
{
    QFETCH(bool, addSpace);
    QFETCH(QStringList, pasted);
    Fixture f;
    f.addSpace = addSpace;
    f.whisper->answers = {{QStringLiteral("First."), 0.9}, {QStringLiteral("Second."), 0.9}};
    awaitTask(f.controller->initialize());
    f.dictate();
    QTRY_COMPARE(f.output->pasted.size(), 1);
    f.dictate();
    QTRY_COMPARE(f.output->pasted, pasted);
    QCOMPARE(f.files->saved.size(), 2);
    QCOMPARE(f.files->saved.at(0).text, QStringLiteral("First."));
    QCOMPARE(f.files->saved.at(1).text, QStringLiteral("Second."));
}

// The recogniser's blank-audio marker counts as no speech. The no-speech callback fires once, the
// recording file is deleted and logged, and nothing is pasted or saved.
void TestVoiceToTextController::noSpeechLeavesNothingBehind()
{
    Fixture f;
    f.whisper->answers = {{QStringLiteral("[BLANK_AUDIO]"), 0.0}};
    awaitTask(f.controller->initialize());
    LogCapture log;
    f.dictate();
    QTRY_COMPARE(f.noSpeech, 1);
    QCOMPARE(f.recordings(), QStringList());
    QVERIFY(log.contains(QStringLiteral("Deleted empty recording file: ")));
    QCOMPARE(f.output->pasted, QStringList());
    QCOMPARE(f.files->saved.size(), 0);
    QCOMPARE(f.delivered.size(), 0); // nothing delivered, no time counted
}

// While the main window is visible, the indicator is never shown, not even for the start.
void TestVoiceToTextController::noIndicatorOverTheMainWindow()
{
    Fixture f;
    f.mainWindowVisible = true;
    f.whisper->answers = {{QStringLiteral("text"), 0.9}};
    awaitTask(f.controller->initialize());
    f.dictate();
    QTRY_COMPARE(f.output->pasted.size(), 1);
    QVERIFY(!f.indicator->calls.contains(QStringLiteral("show")));
}

// Between the stop and the paste the indicator stays up, reading
// transcribing, and the workflow says the text is on its way; the paste
// still sees it up, and only then does it go.
void TestVoiceToTextController::indicatorReadsTranscribingUntilTheTextLands()
{
    Fixture f;
    f.whisper->answers = {{QStringLiteral("Hello there"), 0.9}};
    QList<bool> indicatorUpAtPaste;
    // Records the indicator's visibility at the moment of each paste, to prove the hide comes
    // after the paste.
    f.output->onPaste = [&] { indicatorUpAtPaste.append(f.indicator->visible); };
    awaitTask(f.controller->initialize());
    f.dictateAndHoldTheText();
    // mid(2) skips the "show" and "hotkey …" entries made by the start.
    QCOMPARE(f.indicator->calls.mid(2), QStringList{"transcribing"});
    QVERIFY(f.indicator->visible);
    QCOMPARE(f.delivering, QList<bool>{true});

    f.whisper->held = false;
    QTRY_COMPARE(f.output->pasted, QStringList{"Hello there"});
    QCOMPARE(indicatorUpAtPaste, QList<bool>{true});
    QTRY_COMPARE(f.delivering, (QList<bool>{true, false}));
    QCOMPARE(f.indicator->calls.mid(2), (QStringList{"transcribing", "hide"}));
}

// A press while the previous text is still being made starts the next
// dictation; the previous one's end leaves that dictation's indicator up.
void TestVoiceToTextController::nextDictationWhileTheTextIsOnItsWay()
{
    Fixture f;
    f.whisper->answers = {{QStringLiteral("One"), 0.9}, {QStringLiteral("Two"), 0.9}};
    awaitTask(f.controller->initialize());
    f.dictateAndHoldTheText();
    // The first dictation's recording is complete while its text is still held in the recogniser.
    QTRY_COMPARE(f.recording->state().status, RecordingStatus::completed);

    f.hotkeys->press(); // the next dictation
    QTRY_COMPARE(f.recording->state().status, RecordingStatus::recording);
    QVERIFY(f.controller->isDictationActive());
    f.whisper->held = false;
    QTRY_COMPARE(f.output->pasted, QStringList{"One"});
    QTest::qWait(50);
    QVERIFY(f.indicator->visible); // still the recording's
    // The last call is still the second start's hotkey label, so the first dictation's end sent no
    // hide.
    QCOMPARE(f.indicator->calls.last(), QStringLiteral("hotkey option+space"));
    QTRY_COMPARE(f.delivering, (QList<bool>{true, false})); // the second is still recording

    f.microphone->deliver(testSpeech(16000));
    f.whisper->held = true;
    f.hotkeys->press();
    QTRY_COMPARE(f.whisper->inFlight, 1);
    QCOMPARE(f.delivering, (QList<bool>{true, false, true}));
    QCOMPARE(f.indicator->calls.last(), QStringLiteral("transcribing"));
    f.whisper->held = false;
    QTRY_COMPARE(f.output->pasted, (QStringList{"One", "Two"}));
    QTRY_COMPARE(f.delivering, (QList<bool>{true, false, true, false}));
    QCOMPARE(f.indicator->calls.last(), QStringLiteral("hide"));
    QVERIFY(!f.indicator->visible);
}

// Three dictations stopped before the first one's text is made: each
// transcript names its own recording and length, and a dictation of nothing
// removes its own recording, not the one being made after it.
void TestVoiceToTextController::overlappingDictationsKeepTheirOwnRecordings()
{
    // Four answers in order, for dictations of one to four seconds. The third answer is empty,
    // which makes that dictation one of nothing.
    Fixture f;
    f.whisper->answers = {{QStringLiteral("One"), 0.9},
                          {QStringLiteral("Two"), 0.8},
                          {QString(), 0.0},
                          {QStringLiteral("Three"), 0.7}};
    awaitTask(f.controller->initialize());
    // Holding the recogniser makes all four recordings finish before any text is made, so their
    // ends overlap.
    f.whisper->held = true;
    QStringList paths;
    for (int seconds = 1; seconds <= 4; ++seconds) {
        f.hotkeys->press();
        QTRY_COMPARE(f.recording->state().status, RecordingStatus::recording);
        f.microphone->deliver(testSpeech(16000 * seconds));
        f.hotkeys->press();
        QTRY_COMPARE(f.recording->state().status, RecordingStatus::completed);
        paths.append(*f.recording->state().recordingFilePath);
    }
    f.hotkeys->press(); // a fifth, still recording when the others land
    QTRY_COMPARE(f.recording->state().status, RecordingStatus::recording);
    f.whisper->held = false;
    // Three texts land but delivering flips only once each way: the flag covers the whole stretch
    // while any text is on its way.
    QTRY_COMPARE(f.delivering, (QList<bool>{true, false}));

    QCOMPARE(f.output->pasted.size(), 3);
    QCOMPARE(f.files->saved.size(), 3);
    QCOMPARE(f.savedCallbacks.size(), 3);
    QSet<QString> sources;
    for (qsizetype i = 0; i < f.files->saved.size(); ++i) {
        const FakeFiles::Saved &saved = f.files->saved.at(i);
        // Maps each transcript back to its dictation by its recording path. Its duration must be
        // within 0.1 s of that dictation's length: a transcript from the second recording (which
        // == 1) must report about 2.0 s.
        const qsizetype which = paths.indexOf(f.folder.filePath(saved.sourceName));
        QVERIFY2(which >= 0, qPrintable(saved.sourceName));
        sources.insert(saved.sourceName);
        QCOMPARE(f.savedCallbacks.at(i).second, paths.at(which));
        QVERIFY(saved.duration);
        QVERIFY2(qAbs(*saved.duration - (which + 1)) < 0.1, qPrintable(QString::number(*saved.duration)));
    }
    QCOMPARE(sources.size(), 3);
    // The dictation of nothing took only its own recording with it.
    QCOMPARE(f.recordings().size(), 4);
    QVERIFY(f.recording->state().status == RecordingStatus::recording);
    // Ends the fifth recording before the fixture goes away.
    awaitTask(f.controller->cancel());
}

void TestVoiceToTextController::quitLetsAShortRecognitionLandAndKeepsTheRest_data()
{
    QTest::addColumn<bool>("endsInTime");
    QTest::newRow("ends within the grace: saved and pasted") << true;
    QTest::newRow("outlasts the grace: kept for the next start") << false;
}

void TestVoiceToTextController::quitLetsAShortRecognitionLandAndKeepsTheRest()
{
    QFETCH(bool, endsInTime);
    Fixture f;
    f.whisper->answers = {{QStringLiteral("Last words"), 0.9}};
    awaitTask(f.controller->initialize());
    f.dictateAndHoldTheText();
    const QString recording = *f.recording->state().recordingFilePath;
    // Listed while its text is on the way: a crash now would not lose it.
    QCOMPARE(f.pending->recordings(), QStringList{recording});

    // In the first case the recogniser is released after 100 ms, well inside the 30 s grace, so
    // prepareToQuit returns after the paste. In the second case the 50 ms grace runs out while the
    // text is still held.
    if (endsInTime)
        QTimer::singleShot(100, [&] { f.whisper->held = false; });
    awaitTask(
        f.controller->prepareToQuit(endsInTime ? std::chrono::seconds(30) : std::chrono::milliseconds(50)));
    if (endsInTime) {
        QCOMPARE(f.output->pasted, QStringList{"Last words"});
        QCOMPARE(f.files->saved.size(), 1);
        QCOMPARE(f.pending->recordings(), QStringList());
        return;
    }
    // The quit ends the recogniser: the dictation stays listed, its recording kept.
    f.whisper->abortRecognitions();
    QTRY_COMPARE(f.delivering, (QList<bool>{true, false}));
    QVERIFY(f.output->pasted.isEmpty());
    QVERIFY(QFile::exists(recording));
    QCOMPARE(f.pending->recordings(), QStringList{recording});
}

// Quit during the recording: it is stopped and kept whole for the next
// start, with nothing recognised now.
void TestVoiceToTextController::quitWhileRecordingKeepsTheRecordingForLater()
{
    Fixture f;
    awaitTask(f.controller->initialize());
    f.hotkeys->press();
    QTRY_COMPARE(f.recording->state().status, RecordingStatus::recording);
    f.microphone->deliver(testSpeech(16000));
    awaitTask(f.controller->prepareToQuit(std::chrono::seconds(30)));
    QCOMPARE(f.recording->state().status, RecordingStatus::completed);
    const QString recording = *f.recording->state().recordingFilePath;
    // The second of speech is 32000 audio bytes, as the lost-microphone test measures, so a file
    // over 30000 bytes shows that what was heard was written.
    QVERIFY(QFileInfo(recording).size() > 30000);
    QCOMPARE(f.pending->recordings(), QStringList{recording});
    // No audio reached the recogniser, so nothing was transcribed during the quit.
    QVERIFY(f.whisper->audio.isEmpty());
    QVERIFY(!f.controller->isDictationActive());
}

void TestVoiceToTextController::noSpeechIsToldWhereTheUserLooks_data()
{
    QTest::addColumn<bool>("mainWindowVisible");
    QTest::addColumn<QStringList>("indicatorCalls");
    QTest::newRow("in the indicator")
        << false << QStringList{"show", "hotkey option+space", "transcribing", "message No speech detected"};
    // No indicator over the window: the window is told (the no-speech callback).
    QTest::newRow("in the window") << true << QStringList{"hide"};
}

void TestVoiceToTextController::noSpeechIsToldWhereTheUserLooks()
{
    QFETCH(bool, mainWindowVisible);
    QFETCH(QStringList, indicatorCalls);
    Fixture f;
    f.mainWindowVisible = mainWindowVisible;
    f.whisper->answers = {{QStringLiteral("[BLANK_AUDIO]"), 0.0}};
    awaitTask(f.controller->initialize());
    f.dictate();
    QTRY_COMPARE(f.noSpeech, 1);
    QTRY_COMPARE(f.delivering, (QList<bool>{true, false}));
    QCOMPARE(f.indicator->calls, indicatorCalls);
}

void TestVoiceToTextController::noStartWithoutAModel_data()
{
    // The button path calls startRecording directly, without the hotkey.
    QTest::addColumn<bool>("byHotkey"); // else the window's or the tray's Start
    QTest::addColumn<bool>("mainWindowVisible");
    QTest::addColumn<QStringList>("indicatorCalls");
    QTest::newRow("hotkey, window away") << true << false << QStringList{"message No model loaded"};
    QTest::newRow("hotkey, over the window") << true << true << QStringList();
    QTest::newRow("button") << false << false << QStringList{"message No model loaded"};
}

// A start that slips through without a model says so at once and records
// nothing; once the model is there the next press dictates.
void TestVoiceToTextController::noStartWithoutAModel()
{
    QFETCH(bool, byHotkey);
    QFETCH(bool, mainWindowVisible);
    QFETCH(QStringList, indicatorCalls);
    Fixture f;
    f.modelLoaded = false;
    f.mainWindowVisible = mainWindowVisible;
    awaitTask(f.controller->initialize());
    if (byHotkey)
        f.hotkeys->press();
    else
        awaitTask(f.controller->startRecording());
    // Each row is refused with the same reason. Over the main window the indicator is not used,
    // and the window learns of the refusal through the callback.
    QTRY_COMPARE(f.refusals, QStringList{"No model loaded"});
    QCOMPARE(f.indicator->calls, indicatorCalls);
    // Gives a late start time to happen before checking that none did.
    QTest::qWait(50);
    QCOMPARE(f.recording->state().status, RecordingStatus::idle);
    QVERIFY(!f.microphone->recording);
    QVERIFY(!f.controller->isDictationActive());
    QCOMPARE(f.recordings(), QStringList());

    f.modelLoaded = true;
    f.hotkeys->press();
    QTRY_COMPARE(f.recording->state().status, RecordingStatus::recording);
    // Still one refusal: once the model is loaded, the press is not refused.
    QCOMPARE(f.refusals.size(), 1);
}

void TestVoiceToTextController::quickSecondPressIsIgnored()
{
    Fixture f;
    // The start waits 100 ms on the main-window answer, so the second press arrives while the
    // first start is still running. It must neither stop the dictation nor start another one.
    f.mainWindowAnswerDelayMs = 100; // the first start is still under way
    awaitTask(f.controller->initialize());
    f.hotkeys->press();
    f.hotkeys->press();
    QTRY_COMPARE(f.recording->state().status, RecordingStatus::recording);
    QTest::qWait(150);
    QCOMPARE(f.recording->state().status, RecordingStatus::recording);
    QVERIFY(f.controller->isDictationActive());
    // A single "show" proves that only one start reached the indicator.
    QCOMPARE(f.indicator->calls.count(QStringLiteral("show")), 1);
}

// The permission dialog's "granted" ends a start without a recording; the
// dictation must not stay marked active, or every later press is ignored.
void TestVoiceToTextController::startWithoutRecordingKeepsTheHotkeyWorking()
{
    Fixture f;
    // A permission not yet decided makes the press ask for it. The scripted grant ends that start
    // with an info message instead of a recording.
    f.microphone->permission = QStringLiteral("notDetermined");
    f.microphone->grantOnRequest = true;
    awaitTask(f.controller->initialize());
    f.hotkeys->press();
    QTRY_COMPARE(f.recording->state().infoMessage, QStringLiteral("Permission granted"));
    QTRY_VERIFY(!f.controller->isDictationActive());
    QCOMPARE(f.indicator->calls.last(), QStringLiteral("hide"));

    // With permission now in place, the next press must record, which shows the earlier start did
    // not leave the dictation marked active.
    f.microphone->permission = QStringLiteral("authorized");
    f.hotkeys->press();
    QTRY_COMPARE(f.recording->state().status, RecordingStatus::recording);
    QVERIFY(f.controller->isDictationActive());
}

// Neither paste nor clipboard worked: the text is saved even with auto-save
// off, and the recording stays on disk.
void TestVoiceToTextController::textThatCannotBeOutputIsStillSaved()
{
    // Auto-save is off, yet the text is saved because neither paste nor clipboard could take it.
    Fixture f(AutoSaveMode::none);
    f.output->fails = true;
    f.whisper->answers = {{QStringLiteral("precious words"), 0.9}};
    awaitTask(f.controller->initialize());
    LogCapture log;
    f.dictate();
    QTRY_COMPARE(f.files->saved.size(), 1);
    QCOMPARE(f.files->saved.first().text, QStringLiteral("precious words"));
    QCOMPARE(f.recordings().size(), 1);
    QTRY_COMPARE(f.transcription->state().status, TranscriptionStatus::idle); // reset after the failure
    QVERIFY(log.contains(QStringLiteral("Failed to paste or copy text"), LogLevel::error));
    QCOMPARE(f.delivered.size(), 0); // the text never reached the user
}

void TestVoiceToTextController::recordingErrorEndsTheDictation()
{
    Fixture f;
    awaitTask(f.controller->initialize());
    f.hotkeys->press();
    QTRY_COMPARE(f.recording->state().status, RecordingStatus::recording);
    // The recording is fed only three zero bytes.
    f.microphone->deliver(QByteArray(3, '\0')); // cannot be written: the recording fails
    QTRY_COMPARE(f.recording->state().status, RecordingStatus::error);
    QTRY_VERIFY(!f.controller->isDictationActive());
    QCOMPARE(f.indicator->calls.last(), QStringLiteral("hide"));

    f.microphone->recording = false;
    f.hotkeys->press();
    QTRY_COMPARE(f.recording->state().status, RecordingStatus::recording);
}

void TestVoiceToTextController::emptyHotkeySettingRegistersTheDefault()
{
    Fixture f;
    // An empty hotkey setting means the default, option+space, is the only one tried.
    f.settings.hotkey.clear();
    awaitTask(f.controller->initialize());
    QCOMPARE(f.hotkeys->registered, QStringList{"option+space"});
}

// Another application holds the hotkey at start: choosing another one in
// the settings must still work.
void TestVoiceToTextController::refusedHotkeyCanStillBeChanged()
{
    Fixture f;
    // The first registration returns false instead of throwing. initialize then fails with a
    // HotkeyException, and no hotkey is held.
    f.hotkeys->accept = false;
    QCOMPARE(errorOf(f.controller->initialize()),
             QStringLiteral("HotkeyException: Failed to register hotkey"));
    QVERIFY(!f.controller->isHotkeyRegistered());
    f.hotkeys->accept = true;
    // changeHotkey still works after the failed start, because the controller counts as
    // initialized.
    QVERIFY(awaitTask(f.controller->changeHotkey(QStringLiteral("ctrl+alt+r"))));
    QVERIFY(f.controller->isHotkeyRegistered());
    QCOMPARE(f.hotkeys->current, QStringLiteral("ctrl+alt+r"));
}

// Most window managers keep Alt+Space: a hotkey nobody chose is replaced by
// the first alternative that registers, and stored. One the user chose is
// never replaced, but shown as not active.
void TestVoiceToTextController::refusedDefaultFallsBack_data()
{
    // active is the hotkey left registered. tried is every registration attempt in order.
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<QString>("active"); // empty: none registered
    QTest::addColumn<QStringList>("tried");

    const QStringList all{"option+space", "ctrl+option+space", "cmd+option+space"};
    QTest::newRow("default free") << "option+space" << QStringList() << "option+space"
                                  << QStringList{"option+space"};
    QTest::newRow("default free") << "option+space" << QStringList{"option+space"} << "ctrl+option+space"
                                  << all.mid(0, 2);
    // The setting "Option+Space" counts as the default in any letter case, so the alternatives are
    // still tried. The first attempt uses the setting as written; the alternatives follow in lower
    // case.
    QTest::newRow("default and first taken, any case")
        << "Option+Space" << QStringList{"Option+Space", "ctrl+option+space"} << "cmd+option+space"
        << QStringList{"Option+Space"} + all.mid(1);
    QTest::newRow("never stored") << "" << QStringList{"option+space"} << "ctrl+option+space"
                                  << all.mid(0, 2);
    // When every candidate is refused, each of the three is tried once and none stays registered.
    QTest::newRow("all taken") << "option+space" << all << "" << all;
    // A hotkey the user chose is tried alone, with no alternatives.
    QTest::newRow("chosen one taken")
        << "ctrl+alt+d" << QStringList{"ctrl+alt+d"} << "" << QStringList{"ctrl+alt+d"};
}

void TestVoiceToTextController::refusedDefaultFallsBack()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, refused);
    QFETCH(QString, active);
    QFETCH(QStringList, tried);
    Fixture f;
    f.settings.hotkey = setting;
    f.hotkeys->refused = refused;

    const QString error = errorOf(f.controller->initialize());
    QCOMPARE(f.hotkeys->registered, tried);
    QCOMPARE(f.controller->isHotkeyRegistered(), !active.isEmpty());
    // errorOf returns "no error" exactly when initialize registered a hotkey.
    QCOMPARE(error == QLatin1String("no error"), !active.isEmpty());
    QVERIFY(!f.statuses.isEmpty());
    const HotkeyStatus last = f.statuses.last();
    QCOMPARE(last.active, !active.isEmpty());
    // It fell back when something registered after more than one attempt. In the row with the
    // default refused, tried holds two entries and ctrl+option+space is stored and announced once.
    const bool fellBack = !active.isEmpty() && tried.size() > 1;
    QCOMPARE(f.storedHotkeys, fellBack ? QStringList{active} : QStringList());
    QCOMPARE(f.fallbackNotices, fellBack ? QStringList{active} : QStringList());
    if (!active.isEmpty()) {
        QCOMPARE(last.hotkey, active);
        QVERIFY(last.problem.isEmpty());
        QCOMPARE(f.hotkeys->current, active);
    } else {
        // The hotkey the user knows about, and why it is not working.
        QCOMPARE(last.hotkey.toLower(),
                 setting == QLatin1String("ctrl+alt+d") ? setting : QStringLiteral("option+space"));
        QVERIFY2(!last.problem.isEmpty(), qPrintable(last.problem));
    }
    if (setting == QLatin1String("ctrl+alt+d"))
        QCOMPARE(last.problem, QStringLiteral("another application or the desktop already uses it"));
}

void TestVoiceToTextController::changeHotkeyNeedsInitialization()
{
    Fixture f;
    // changeHotkey before initialize fails with a StateError instead of registering anything.
    QCOMPARE(errorOf(f.controller->changeHotkey(QStringLiteral("ctrl+alt+r"))),
             QStringLiteral("StateError: Controller not initialized"));
}

void TestVoiceToTextController::disposeReleasesOnlyItsHotkey()
{
    Fixture f;
    awaitTask(f.controller->initialize());
    awaitTask(f.controller->dispose());
    // The controller releases only its own hotkey through unregisterHotkey, and leaves the manager
    // undisposed.
    QCOMPARE(f.hotkeys->unregistered, QStringList{"option+space"});
    QVERIFY(!f.hotkeys->disposed); // the manager is its registry entry's
    QVERIFY(!f.controller->isInitialized());
}

void TestVoiceToTextController::disposeWhileRegisteringLetsTheHotkeyGo_data()
{
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<QStringList>("expectedTried");
    QTest::newRow("default free") << QStringList() << QStringList{"option+space"};
    // Disposed during the first answer: no fallback is tried or stored.
    QTest::newRow("default refused") << QStringList{"option+space"} << QStringList{"option+space"};
}

// The window closed while the desktop was still answering the registration:
// the late answer must not leave a hotkey held, nor reach the gone registry.
void TestVoiceToTextController::disposeWhileRegisteringLetsTheHotkeyGo()
{
    QFETCH(QStringList, refused);
    QFETCH(QStringList, expectedTried);
    Fixture f;
    f.hotkeys->refused = refused;
    f.hotkeys->answerDelayMs = 50;
    bool finished = false;
    // QCoro tasks start eagerly, so initialize runs until the 50 ms answer delay before dispose is
    // called. The shared_ptr copy keeps the controller alive across that suspension. Swallowing
    // the exception lets finished be set in both rows.
    auto initializing = [](std::shared_ptr<VoiceToTextController> controller, bool &done) -> QCoro::Task<> {
        try {
            QCoro::Task<> running = controller->initialize();
            co_await running;
        } catch (...) {
        }
        done = true;
    }(f.controller, finished);
    awaitTask(f.controller->dispose());
    QTRY_VERIFY(finished);
    QCOMPARE(f.hotkeys->registered, expectedTried);
    // The late answer must not leave a hotkey held, and no status or stored hotkey may be reported
    // afterwards.
    QVERIFY(!f.hotkeys->current);
    QVERIFY(f.statuses.isEmpty());
    QVERIFY(f.storedHotkeys.isEmpty());
    QVERIFY(!f.controller->isInitialized());
    // The controller is disposed, so a press must not start a recording.
    f.hotkeys->press();
    QTest::qWait(50);
    QCOMPARE(f.recording->state().status, RecordingStatus::idle);
}

// The sizes the WAV header declares, and the bytes the file holds after it.
struct WavSizes {
    quint32 riff = 0;
    quint32 data = 0;
    // -1 marks a file that could not be read or is too short or not RIFF; the other fields then
    // stay 0.
    qint64 audioBytes = -1;
};

// Reads the canonical 44-byte PCM WAV header: the RIFF chunk size sits at byte 4 and the data
// chunk size at byte 40, both little-endian. Everything after byte 44 counts as audio, so 32000
// audio bytes give riff 36 + 32000.
WavSizes wavSizes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray wav = file.readAll();
    if (wav.size() < 44 || !wav.startsWith("RIFF"))
        return {};
    return {qFromLittleEndian<quint32>(wav.constData() + 4), qFromLittleEndian<quint32>(wav.constData() + 40),
            wav.size() - 44};
}

// The microphone is unplugged mid-sentence: the user is told at once, and
// what was said before is transcribed and pasted, not thrown away.
void TestVoiceToTextController::lostMicrophoneEndsTheDictationWithItsText()
{
    Fixture f;
    f.whisper->answers = {{QStringLiteral("half a sentence"), 0.8}};
    awaitTask(f.controller->initialize());
    f.hotkeys->press();
    QTRY_COMPARE(f.recording->state().status, RecordingStatus::recording);
    f.microphone->deliver(testSpeech(16000));
    f.microphone->lose();
    // The error is set synchronously by the loss, before any event loop turn, hence QCOMPARE
    // without waiting.
    QCOMPARE(f.recording->state().errorMessage,
             QStringLiteral("Recording cut short: the microphone was disconnected"));

    QTRY_COMPARE(f.output->pasted, QStringList{"half a sentence"});
    QCOMPARE(f.recording->state().status, RecordingStatus::completed);
    QCOMPARE(f.recording->state().errorMessage,
             QStringLiteral("Recording cut short: the microphone was disconnected"));
    // The lost microphone already ended its capture, so the controller makes no stop call.
    QCOMPARE(f.microphone->stops, 0); // nothing left to stop
    QVERIFY(!f.controller->isDictationActive());
    QCOMPARE(f.indicator->calls.last(), QStringLiteral("hide"));
    QCOMPARE(f.recordings().size(), 1);
    const WavSizes sizes = wavSizes(f.folder.filePath(f.recordings().first()));
    // 16000 samples of test speech yield 32000 bytes, two bytes per sample, and both header sizes
    // agree with the bytes present.
    QCOMPARE(sizes.audioBytes, 32000);
    QCOMPARE(sizes.data, quint32(32000));
    QCOMPARE(sizes.riff, quint32(36 + 32000));
    QCOMPARE(f.files->saved.size(), 1);

    // The microphone is back: the next press records as usual.
    f.hotkeys->press();
    QTRY_COMPARE(f.recording->state().status, RecordingStatus::recording);
    // The next recording starts with no error message left over from the lost one.
    QVERIFY(!f.recording->state().errorMessage);
}

// The disk fills mid-dictation: the file keeps every whole frame written
// before, with a header that says so, and that audio is transcribed.
void TestVoiceToTextController::fullDiskEndsTheDictationWithWhatWasWritten()
{
    // The disk holds 96 KiB. Sixty frames of 0.1 s, 3200 bytes each (1600 samples at two bytes),
    // would need 192000 bytes, so the disk fills before the loop runs out.
    SmallDisk disk(96 * 1024);
    QVERIFY(disk.isValid());
    Fixture f(AutoSaveMode::all, disk.path());
    f.whisper->answers = {{QStringLiteral("what fitted"), 0.8}};
    awaitTask(f.controller->initialize());
    f.hotkeys->press();
    QTRY_COMPARE(f.recording->state().status, RecordingStatus::recording);
    const QByteArray frame = testSpeech(1600); // 0.1 s
    // The loop stops feeding as soon as the dictation ends. processEvents lets each frame's write
    // happen before the next check.
    for (int i = 0; i < 60 && f.controller->isDictationActive(); ++i) {
        f.microphone->deliver(frame);
        QCoreApplication::processEvents();
    }
    QVERIFY(!f.controller->isDictationActive());
    const std::optional<QString> message = f.recording->state().errorMessage;
    QVERIFY(message);
    QVERIFY2(message->startsWith(QStringLiteral("Recording cut short: ")), qPrintable(*message));
    // The exact operating-system wording is only checked on a tmpfs.
    if (disk.isTmpfs())
        QCOMPARE(*message, QStringLiteral("Recording cut short: No space left on device"));

    QTRY_COMPARE(f.output->pasted, QStringList{"what fitted"});
    QCOMPARE(f.recording->state().status, RecordingStatus::completed);
    QCOMPARE(f.recordings().size(), 1);
    const WavSizes sizes = wavSizes(disk.filePath(f.recordings().first()));
    // At least ten whole frames fitted, and the size is a multiple of 3200, so no partial frame
    // was written.
    QVERIFY2(sizes.audioBytes >= 32000, qPrintable(QString::number(sizes.audioBytes)));
    QCOMPARE(sizes.audioBytes % frame.size(), 0); // whole frames only
    QCOMPARE(qint64(sizes.data), sizes.audioBytes);
    QCOMPARE(qint64(sizes.riff), 36 + sizes.audioBytes);
    QCOMPARE(f.whisper->audio.size(), 1);
    // The recogniser received exactly the audio the file kept.
    QCOMPARE(f.whisper->audio.first().size(), sizes.audioBytes);
}

void TestVoiceToTextController::transcriptThatCannotBeSavedIsStillPasted_data()
{
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<QString>("reason");
    QTest::newRow("its folder cannot be made") << false << "Cannot create directory (Not a directory)";
    QTest::newRow("the disk is full") << true << "Cannot write file (No space left on device)";
}

// The text is pasted all the same, and the window says it was not kept.
void TestVoiceToTextController::transcriptThatCannotBeSavedIsStillPasted()
{
    QFETCH(bool, fullDisk);
    QFETCH(QString, reason);
    // The small disk is used only in the full-disk row.
    SmallDisk disk(64 * 1024);
    const QString home = qEnvironmentVariable("HOME");
    if (fullDisk) {
        if (!disk.isTmpfs())
            QSKIP("A full disk needs a tmpfs (run as root)");
        // HOME points at the small disk, so the real transcript service writes there. The filler
        // is written in 4 KiB blocks until a write or flush fails, leaving no room.
        qputenv("HOME", disk.path().toUtf8());
        QFile filler(disk.filePath(QStringLiteral("filler")));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        while (filler.write(QByteArray(4096, 'x')) > 0 && filler.flush()) {
        }
    } else {
        // Something that is not a folder stands where the folder must be.
        QVERIFY(QDir(home).mkpath(QStringLiteral("Quillet/Transcriptions")));
        // A plain file stands where the transcript service's live folder must be, so creating that
        // folder fails.
        QFile blocker(home + QStringLiteral("/Quillet/Transcriptions/Live"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    // The guard is declared before the fixture, so HOME is restored only after the fixture is
    // destroyed.
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", home.toUtf8()); });
    // The real transcript service is used here instead of the fake, so the save meets the disk
    // conditions set up above.
    Fixture f(AutoSaveMode::all, {}, std::make_shared<TranscriptionFileServiceMacOS>());
    f.whisper->answers = {{QStringLiteral("not lost"), 0.9}};
    awaitTask(f.controller->initialize());
    LogCapture log;
    f.dictate();

    QTRY_COMPARE(f.output->pasted, QStringList{"not lost"});
    QCOMPARE(f.transcription->state().status, TranscriptionStatus::completed);
    QCOMPARE(f.transcription->state().transcribedText, QStringLiteral("not lost"));
    // The transcription still completes with its text; only its error message records why the
    // transcript was not kept.
    QCOMPARE(f.transcription->state().errorMessage, QStringLiteral("Transcript not saved: ") + reason);
    QVERIFY(log.contains(QStringLiteral("Failed to save transcription: "), LogLevel::error));
    // No saved callback, because nothing was saved.
    QCOMPARE(f.savedCallbacks.size(), 0);
}

void TestVoiceToTextController::holdToTalkRecordsUntilTheRelease()
{
    Fixture f;
    f.whisper->answers = {{QStringLiteral("Held down"), 0.9}};
    // Hold-to-talk is set before initialize, so the release callback acts from the first press.
    f.controller->setHoldToTalk(true);
    awaitTask(f.controller->initialize());
    f.hotkeys->press();
    QTRY_COMPARE(f.recording->state().status, RecordingStatus::recording);
    f.microphone->deliver(testSpeech(16000));
    // Another press while held (a second keyboard, say) does not stop it.
    f.hotkeys->press();
    QTest::qWait(100);
    QCOMPARE(f.recording->state().status, RecordingStatus::recording);
    f.hotkeys->release();
    QTRY_COMPARE(f.output->pasted, QStringList{"Held down"});
    QVERIFY(!f.controller->isDictationActive());
    QCOMPARE(f.recordings().size(), 1);
}

// A tap: the key is up again before the recording could start. The
// dictation still starts (what was said from the press is recorded), then
// stops at once instead of running on with nobody holding the key.
void TestVoiceToTextController::releaseBeforeTheRecordingStartedStopsItOnceStarted()
{
    Fixture f;
    // The start waits 100 ms, so the release below arrives while the recording is still idle.
    f.mainWindowAnswerDelayMs = 100; // the start is still under way at the release
    f.whisper->answers = {{QStringLiteral("Quick"), 0.9}};
    // What the microphone heard from the press on, handed over at the stop.
    f.microphone->lastFrames = testSpeech(8000);
    f.controller->setHoldToTalk(true);
    awaitTask(f.controller->initialize());
    LogCapture log;
    f.hotkeys->press();
    f.hotkeys->release();
    // Press and release both ran synchronously, and the start has not yet reached the recording.
    QCOMPARE(f.recording->state().status, RecordingStatus::idle);
    QVERIFY(log.contains(QStringLiteral("Stop before the recording started")));
    QTRY_COMPARE(f.output->pasted, QStringList{"Quick"});
    QVERIFY(!f.controller->isDictationActive());
    // The dictation was started and then stopped once the recording had begun, ending completed
    // with its file kept.
    QCOMPARE(f.recording->state().status, RecordingStatus::completed);
    QCOMPARE(f.recordings().size(), 1);
    // The next press starts the next dictation.
    f.hotkeys->press();
    QTRY_COMPARE(f.recording->state().status, RecordingStatus::recording);
}

void TestVoiceToTextController::releaseInToggleModeChangesNothing()
{
    Fixture f;
    awaitTask(f.controller->initialize());
    // Toggle mode is the controller's default.
    QVERIFY(!f.controller->isHoldToTalk());
    f.hotkeys->press();
    QTRY_COMPARE(f.recording->state().status, RecordingStatus::recording);
    f.hotkeys->release();
    QTest::qWait(100);
    // In toggle mode the release changes nothing, and the recording continues until the next
    // press.
    QCOMPARE(f.recording->state().status, RecordingStatus::recording);
    QVERIFY(f.controller->isDictationActive());
}

void TestVoiceToTextController::outsideStartAndStopOnlyDoTheirOwnHalf()
{
    Fixture f;
    f.whisper->answers = {{QStringLiteral("From outside"), 0.9}};
    awaitTask(f.controller->initialize());
    // A stop with nothing recording leaves the recording idle instead of starting one.
    awaitTask(f.controller->stop()); // nothing to stop
    QCOMPARE(f.recording->state().status, RecordingStatus::idle);
    awaitTask(f.controller->start());
    QTRY_COMPARE(f.recording->state().status, RecordingStatus::recording);
    awaitTask(f.controller->start()); // already recording: no second start, no stop
    QCOMPARE(f.recording->state().status, RecordingStatus::recording);
    // The second start did not show the indicator again.
    QCOMPARE(f.indicator->calls.count(QStringLiteral("show")), 1);
    f.microphone->deliver(testSpeech(16000));
    // Toggle while recording acts as the stop.
    awaitTask(f.controller->toggle());
    QTRY_COMPARE(f.output->pasted, QStringList{"From outside"});
}

void TestVoiceToTextController::cancelThrowsTheDictationAway()
{
    Fixture f;
    f.whisper->answers = {{QStringLiteral("Never"), 0.9}};
    awaitTask(f.controller->initialize());
    awaitTask(f.controller->cancel()); // nothing to cancel
    f.hotkeys->press();
    QTRY_COMPARE(f.recording->state().status, RecordingStatus::recording);
    f.microphone->deliver(testSpeech(16000));
    // Cancel completes the recording but deletes its file, and nothing is pasted, saved or
    // transcribed.
    awaitTask(f.controller->cancel());
    QCOMPARE(f.recording->state().status, RecordingStatus::completed);
    QVERIFY(!f.controller->isDictationActive());
    QCOMPARE(f.indicator->calls.last(), QStringLiteral("hide"));
    QCOMPARE(f.recordings(), QStringList());
    // Waits long enough for a late paste or save to show up before checking that none came.
    QTest::qWait(100);
    QCOMPARE(f.output->pasted, QStringList());
    QCOMPARE(f.files->saved.size(), 0);
    QCOMPARE(f.transcription->state().status, TranscriptionStatus::idle);
    // The next press dictates as usual.
    f.dictate();
    QTRY_COMPARE(f.output->pasted, QStringList{"Never"});
}

SMALL_DISK_GUILESS_MAIN(TestVoiceToTextController)
#include "tst_voice_to_text_controller.moc"
