// What the root application state tells the status-bar menu: the status word
// at every change of the recording status (levels and frames send nothing),
// and the hotkey at set-up and after each change of the setting.

#include "app/external_control.h"
#include "app/quillet_app_state.h"
#include "core/audio/recorder_providers.h"
#include "core/vad/vad_providers.h"
#include "features/initialization/providers/initialization_providers.h"
#include "features/recording/providers/recording_providers.h"
#include "features/settings/providers/settings_providers.h"
#include "features/workflow/providers/menu_bar_provider.h"
#include "shared/providers/app_providers.h"
#include "support/await_task.h"
#include "support/scripted_microphone.h"
#include "support/test_doubles.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Records every update the root sends.
class RecordingMenuBar : public MenuBarManager {
public:
    // Each call is appended in the order it arrives, and the tests compare the whole list, so an
    // extra or a missing update fails them.
    QStringList sent;

    // Callbacks are dropped, so no command ever comes back from this menu.
    void setCallbacks(Callbacks) override {}
    QCoro::Task<> updateStatus(QString status) override
    {
        sent.append(QStringLiteral("status ") + status);
        co_return;
    }
    QCoro::Task<> updateHotkey(QString hotkey, std::optional<QString> problem) override
    {
        // A problem is appended in parentheses: the hotkey Ctrl+Alt+Space with the problem "busy"
        // is recorded as "hotkey Ctrl+Alt+Space (busy)".
        sent.append(QStringLiteral("hotkey ") + hotkey +
                    (problem ? QStringLiteral(" (") + *problem + ')' : QString()));
        co_return;
    }
    QCoro::Task<> updateModelLoaded(bool loaded, std::optional<QString> name) override
    {
        // The bool is written as 1 or 0, and a missing name as "-": loaded "base" gives "model 1
        // base", and not loaded gives "model 0 -".
        sent.append(QStringLiteral("model %1 %2").arg(loaded).arg(name.value_or(QStringLiteral("-"))));
        co_return;
    }
    QCoro::Task<> terminateNow() override { co_return; }
    QCoro::Task<bool> isTrayShown() override { co_return true; }
};

// A start-up sequence the test moves by hand.
class SteppedInitialization : public InitializationNotifier {
public:
    // Starts for "base" with null for the other three arguments, and runs no sequence of its own;
    // only step moves it.
    SteppedInitialization()
        : InitializationNotifier(QStringLiteral("base"), nullptr, nullptr, nullptr)
    {}
    // Copies the current state with only the status changed, and setState passes it on to the
    // listeners.
    void step(InitializationStatus status) { setState(state().copyWith(std::nullopt, status)); }
};

QByteArray halfASecond()
{
    // 16000 bytes, all 0x10, delivered as one chunk of the scripted microphone's input.
    return QByteArray(16000, '\x10');
}

} // namespace

class TestMenuBarWiring : public QObject {
    Q_OBJECT

private slots:
    void init();
    void statusWordFollowsTheRecording();
    void controlStatusCoversEveryTextOnItsWay_data();
    void controlStatusCoversEveryTextOnItsWay();
    void hotkeyAtSetUpAndOnEveryChange();
    void modelLoadedFollowsReadiness();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    std::shared_ptr<ScriptedMicrophone> m_microphone;
    std::shared_ptr<RecordingMenuBar> m_menuBar;
    std::unique_ptr<Registry> m_registry;
};

// Runs before each test. The previous registry is dropped first, then HOME and the QSettings path
// move to a fresh folder, so the preferences load empty and no state leaks from the test before.
void TestMenuBarWiring::init()
{
    m_registry.reset();
    m_folder = std::make_unique<QTemporaryDir>();
    qputenv("HOME", m_folder->path().toUtf8());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_folder->path());
    m_microphone = std::make_shared<ScriptedMicrophone>();
    m_menuBar = std::make_shared<RecordingMenuBar>();
    // Replaces the preferences, the microphone, the voice-activity detector and the menu, so each
    // menu update lands in m_menuBar->sent.
    m_registry = std::make_unique<Registry>(std::vector<Override>{
        overrideWithValue(sharedPreferencesProvider, loadPreferences()),
        overrideWithValue<std::shared_ptr<AudioRecorder>>(audioRecorderProvider, m_microphone),
        overrideWithValue<std::shared_ptr<VoiceActivityDetector>>(voiceActivityDetectorProvider,
                                                                  std::make_shared<NoDetector>()),
        overrideWithValue<std::shared_ptr<MenuBarManager>>(menuBarManagerProvider, m_menuBar)});
}

void TestMenuBarWiring::statusWordFollowsTheRecording()
{
    StillWindow window;
    ChannelMessenger interWindow;
    QuilletAppState state(*m_registry, window, interWindow);
    // Only the recording is listened to, without setUp, so no hotkey line appears in the list.
    state.listenToRecording();
    auto recording = m_registry->read(recordingNotifierProvider.notifier);

    awaitTask(recording->startRecording());
    // The three volume changes (0, 0.2, 0.4) and the three chunks must add nothing to the list;
    // the final compare proves it.
    for (int i = 0; i < 3; ++i) {
        emit m_microphone->volumeChanged(0.2 * i);
        m_microphone->deliver(halfASecond());
    }
    // Stopping yields the path of the recorded file, which must exist on disk.
    const QString file = awaitTask(recording->stopRecording());
    QVERIFY(QFile::exists(file));
    awaitTask(recording->reset());

    // completed and, after the reset, idle: both read "idle".
    QCOMPARE(m_menuBar->sent,
             QStringList({"status recording", "status processing", "status idle", "status idle"}));
}

void TestMenuBarWiring::controlStatusCoversEveryTextOnItsWay_data()
{
    QTest::addColumn<RecordingStatus>("recording");
    QTest::addColumn<TranscriptionStatus>("transcription");
    QTest::addColumn<bool>("textOnItsWay");
    QTest::addColumn<bool>("fileBusy");
    QTest::addColumn<QString>("word");
    using R = RecordingStatus;
    using T = TranscriptionStatus;
    QTest::newRow("nothing") << R::idle << T::idle << false << false << "idle";
    QTest::newRow("recording") << R::recording << T::recording << false << false << "recording";
    // While recording, the word is "recording" even when an earlier text is still on its way.
    QTest::newRow("next one recording, last one's text on its way")
        << R::recording << T::completed << true << false << "recording";
    QTest::newRow("stopping") << R::processing << T::transcribing << true << false << "processing";
    // The last dictation's state says completed while an earlier one is still being pasted.
    QTest::newRow("an earlier text still on its way")
        << R::completed << T::completed << true << false << "processing";
    // A busy file alone is enough for "processing", even with both statuses idle.
    QTest::newRow("a file being transcribed") << R::idle << T::idle << false << true << "processing";
    QTest::newRow("all landed") << R::completed << T::completed << false << false << "idle";
}

void TestMenuBarWiring::controlStatusCoversEveryTextOnItsWay()
{
    QFETCH(RecordingStatus, recording);
    QFETCH(TranscriptionStatus, transcription);
    QFETCH(bool, textOnItsWay);
    QFETCH(bool, fileBusy);
    QFETCH(QString, word);
    // A static function of the four inputs alone, checked without any registry.
    QCOMPARE(ExternalControl::statusWord(recording, transcription, textOnItsWay, fileBusy), word);
}

void TestMenuBarWiring::hotkeyAtSetUpAndOnEveryChange()
{
    StillWindow window;
    ChannelMessenger interWindow;
    QuilletAppState state(*m_registry, window, interWindow);
    const QString initial = m_registry->read(currentHotkeyProvider);

    // setUp sends the current hotkey once, with no problem attached.
    state.setUp();
    QCOMPARE(m_menuBar->sent, QStringList{QStringLiteral("hotkey ") + initial});

    auto settings = m_registry->read(settingsNotifierProvider.notifier);
    awaitTask(settings->updateHotkey(QStringLiteral("ctrl+shift+d")));
    // The two identical updates add only one line, so only a real change is sent.
    awaitTask(settings->updateHotkey(QStringLiteral("ctrl+shift+d"))); // unchanged: nothing sent
    QCOMPARE(m_menuBar->sent, QStringList({QStringLiteral("hotkey ") + initial, "hotkey ctrl+shift+d"}));
}

void TestMenuBarWiring::modelLoadedFollowsReadiness()
{
    // This test builds its own registry, with the stepped start-up sequence in place of the real
    // one.
    auto initialization = std::make_shared<SteppedInitialization>();
    Registry registry(
        {overrideWithValue(sharedPreferencesProvider, loadPreferences()),
         overrideWithValue<std::shared_ptr<InitializationNotifier>>(initializationNotifierProvider.notifier,
                                                                    initialization),
         overrideWithValue<std::shared_ptr<MenuBarManager>>(menuBarManagerProvider, m_menuBar)});
    // The expected line is built from the selected model in the settings, not from a fixed name.
    const QString model = registry.read(settingsNotifierProvider).selectedModel;
    StillWindow window;
    ChannelMessenger interWindow;
    QuilletAppState state(registry, window, interWindow);

    // checkingModel and loadingModel stay not ready and send nothing. The first ready sends "model
    // 1" with the name, the repeated ready sends nothing, and error sends "model 0 -"; so only
    // changes in readiness reach the menu.
    state.listenToInitialization(); // the first state counts: not ready
    initialization->step(InitializationStatus::checkingModel);
    initialization->step(InitializationStatus::loadingModel);
    initialization->step(InitializationStatus::ready);
    initialization->step(InitializationStatus::ready);
    initialization->step(InitializationStatus::error);

    QCOMPARE(m_menuBar->sent, QStringList({"model 0 -", QStringLiteral("model 1 ") + model, "model 0 -"}));
}

QTEST_MAIN(TestMenuBarWiring)
#include "tst_menu_bar_wiring.moc"
