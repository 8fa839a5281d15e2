// The application's spine: the entries' arguments, the secondary window, the
// inter-window channel, the expanded-view resizing, the status-bar commands
// with the quit sequence, and the framework error hook.

#include "app/app_entry.h"
#include "app/framework_error_hook.h"
#include "app/inter_window_channel.h"
#include "app/quillet_app_state.h"
#include "app/secondary_window_arguments.h"
#include "core/whisper/dictionary/dictionary_providers.h"
#include "core/whisper/whisper_providers.h"
#include "features/recording/providers/expanded_view_provider.h"
#include "features/settings/providers/settings_providers.h"
#include "features/workflow/providers/menu_bar_provider.h"
#include "platform/macos/inter_window_notifier_macos.h"
#include "platform/macos/multi_window.h"
#include "platform/macos/window_manager_macos.h"
#include "shared/providers/app_providers.h"
#include "shared/providers/window_providers.h"
#include "shared/utils/async_delay.h"
#include "support/await_task.h"
#include "support/fake_host.h"
#include "support/held_whisper.h"
#include "support/log_capture.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Records what start-up and the expanded view do to the window.
class FakeWindowControl : public WindowControl {
public:
    // Each override appends one short word or phrase to calls, so a test can compare the whole
    // ordered list. For example, collapsing the view is expected to record "unmaximize", "size
    // 500x165", "minimum 500x165" and then "fixed".
    QStringList calls;
    // Returned by isMaximized; maximize sets it and unmaximize clears it, so the code under test
    // sees the effect of its own earlier calls.
    bool maximized = false;
    // When set, maximize throws before it changes maximized or records anything, so the failure
    // leaves no "maximize" entry in calls.
    bool failMaximize = false;

    void setSize(QSize size) override
    {
        // Recorded as "size WxH", for example "size 500x165".
        calls.append(QStringLiteral("size %1x%2").arg(size.width()).arg(size.height()));
    }
    void setMinimumSize(QSize size) override
    {
        calls.append(QStringLiteral("minimum %1x%2").arg(size.width()).arg(size.height()));
    }
    void setResizable(bool resizable) override
    {
        // true is recorded as "resizable" and false as "fixed".
        calls.append(resizable ? QStringLiteral("resizable") : QStringLiteral("fixed"));
    }
    bool isMaximized() const override { return maximized; }
    // Minimised and full-screen are always reported false, so these states never apply to this
    // fake window.
    bool isMinimized() const override { return false; }
    bool isFullScreen() const override { return false; }
    void maximize() override
    {
        // The thrown message is the one expandFailureIsLogged expects in the log, after the
        // "Exception: " prefix.
        if (failMaximize)
            throw AppException(QStringLiteral("no window manager"));
        maximized = true;
        calls.append(QStringLiteral("maximize"));
    }
    void unmaximize() override
    {
        maximized = false;
        calls.append(QStringLiteral("unmaximize"));
    }
    void restore() override { calls.append(QStringLiteral("restore")); }
    void leaveFullScreen() override { calls.append(QStringLiteral("leave full screen")); }
    void show() override { calls.append(QStringLiteral("show")); }
    void hide() override { calls.append(QStringLiteral("hide")); }
    void focus() override { calls.append(QStringLiteral("focus")); }
    void moveToTopLeft() override { calls.append(QStringLiteral("top left")); }
};

// An expanded-view holder that can publish a value equal to the current one.
class RepublishingExpandedView : public ExpandedViewNotifier {
public:
    using ExpandedViewNotifier::ExpandedViewNotifier;
    // Passes the value straight to setState without comparing it to the current one. This lets a
    // test publish an unchanged value and check that no window call follows.
    void publish(bool expanded) { setState(expanded); }
};

// Channel name the FakeHost answers on and calls the app through, for every menu-bar and tray
// command in these tests.
const QString menuBar = QStringLiteral("com.quillet.macos/menu_bar");

// A recogniser whose freeing takes a while and is recorded.
class SlowToFreeWhisper : public WhisperService {
public:
    // Not owned. The list the test passes in must outlive the service.
    QStringList *events;
    explicit SlowToFreeWhisper(QStringList *log)
        : events(log)
    {}
    // Every method apart from dispose finishes at once with a fixed answer, and nothing apart from
    // dispose is recorded.
    QCoro::Task<bool> loadModel(QString) override { co_return true; }
    QCoro::Task<> unloadModel() override { co_return; }
    QCoro::Task<TranscriptionResult> transcribe(QByteArray, std::optional<QString>, std::optional<QString>,
                                                double) override
    {
        co_return TranscriptionResult{};
    }
    bool isModelLoaded() const override { return true; }
    void abortRecognitions() override {}
    // Waits 50 ms before recording "model freed". The quit test can then check that freeing came
    // before termination and that the quit took at least 50 ms plus the quit pause.
    QCoro::Task<> dispose() override
    {
        co_await delay(std::chrono::milliseconds(50));
        events->append(QStringLiteral("model freed"));
    }
};

} // namespace

// QTest runs init before and cleanup after every private slot, so each test starts with an empty
// temporary home and a fresh preferences store.
class TestAppSpine : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void secondaryWindowArguments_data();
    void secondaryWindowArguments();
    void secondaryWindowEntry_data();
    void secondaryWindowEntry();

    void hotkeyChanged_data();
    void hotkeyChanged();
    void settingsChangedReloadsSettingsBeforeTheDictionary();
    void settingsChangedBringsInTheOtherWindowsDictionary();
    void unknownInterWindowMethod();
    void senderLogsWhenTheMainWindowDoesNotAnswer();

    void expandedViewResizesOnlyOnAChange();
    void expandFailureIsLogged();
    void menuCommandsReachTheirHandlers();
    void menuCommandsBeforeSetUpAreIgnored();
    void quitWaitsThenAsksTheHostToTerminate();
    void quitEndsARecognitionInsteadOfWaitingForIt();
    void closingTheWindowHidesItToTheTray_data();
    void closingTheWindowHidesItToTheTray();

    void settingsWindowOpensOnceAndAgainAfterClosing();
    void openSettingsMenuCommandOpensTheWindow();

    void frameworkErrorsGoToTheErrorHandler();
    void menuStatusWords_data();
    void menuStatusWords();

private:
    // The per-test home directory. QSettings and XDG_DATA_HOME both point into it, so no test
    // reads data that another test wrote.
    std::unique_ptr<QTemporaryDir> m_home;
    // The preferences store that tests hand to their registries through the
    // sharedPreferencesProvider override.
    std::shared_ptr<QSettings> m_preferences;
};

void TestAppSpine::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    // The paths must be redirected before loadPreferences runs, so that the store is opened inside
    // the temporary directory.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_home->path());
    qputenv("XDG_DATA_HOME", m_home->path().toUtf8());
    m_preferences = loadPreferences();
}

void TestAppSpine::cleanup()
{
    // The store is released before the directory holding its files is removed.
    m_preferences.reset();
    m_home.reset();
}

void TestAppSpine::secondaryWindowArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("secondary");
    QTest::addColumn<SecondaryWindowArguments>("expected");
    // Builds the expected value in field order: id, whole argument, type and optional tab.
    const auto parsed = [](int id, QString argument, QString type, std::optional<QString> tab) {
        return SecondaryWindowArguments{id, std::move(argument), std::move(type), std::move(tab)};
    };
    // The argument is split at its first colon, so "settings:about" gives type "settings" and tab
    // "about".
    QTest::newRow("id and settings with a tab")
        << QStringList{"multi_window", "7", "settings:about"} << true
        << parsed(7, "settings:about", "settings", QStringLiteral("about"));
    // An id that is not a number becomes 0, while the type is still read from the third argument.
    QTest::newRow("id that does not parse") << QStringList{"multi_window", "seven", "settings"} << true
                                            << parsed(0, "settings", "settings", std::nullopt);
    // Without a third argument, both the argument and the type are empty and there is no tab.
    QTest::newRow("id only") << QStringList{"multi_window", "7"} << true << parsed(7, "", "", std::nullopt);
    // Only the text between the first and second colon becomes the tab: "settings:model:x" gives
    // tab "model" and keeps the whole text as the argument.
    QTest::newRow("further colons stay out of the tab")
        << QStringList{"multi_window", "3", "settings:model:x"} << true
        << parsed(3, "settings:model:x", "settings", QStringLiteral("model"));
    QTest::newRow("no arguments: main entry") << QStringList{} << false << parsed(0, "", "", std::nullopt);
    // isSecondaryWindowLaunch is false here, but parsing still reads id 7 and type "settings" from
    // positions 1 and 2 without looking at the first argument.
    QTest::newRow("other first argument: main entry") << QStringList{"--verbose", "7", "settings"} << false
                                                      << parsed(7, "settings", "settings", std::nullopt);
}

void TestAppSpine::secondaryWindowArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, secondary);
    QFETCH(SecondaryWindowArguments, expected);
    // Every row checks both the launch test and the parsed result, including rows for a main
    // launch.
    QCOMPARE(isSecondaryWindowLaunch(arguments), secondary);
    QCOMPARE(parseSecondaryWindowArguments(arguments), expected);
}

void TestAppSpine::secondaryWindowEntry_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("logged");
    QTest::newRow("settings window with a tab")
        << QStringList{"multi_window", "7", "settings:about"} << true
        << QStringLiteral("Starting secondary window: type=settings:about, id=7");
    QTest::newRow("unknown type") << QStringList{"multi_window", "8", "player"} << false
                                  << QStringLiteral("Unknown secondary window type: player");
    // The trailing newline makes the match require an empty type, not just any line that begins
    // with this text.
    QTest::newRow("no type") << QStringList{"multi_window", "9"} << false
                             << QStringLiteral("Unknown secondary window type:\n");
}

void TestAppSpine::secondaryWindowEntry()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, started);
    QFETCH(QString, logged);
    // Created before the entry, so messages logged during start are captured.
    LogCapture log;
    AppEntry entry;

    awaitTask(entry.start(arguments));

    QVERIFY2(log.contains(logged), qPrintable(logged));
    // Both the entry's list and MultiWindow must hold exactly one window when the type is known,
    // and none otherwise.
    QCOMPARE(entry.settingsWindows().size(), started ? 1u : 0u);
    QCOMPARE(MultiWindow::instance().windows().size(), started ? 1 : 0);
    if (!started)
        return;
    SettingsWindowApp &window = *entry.settingsWindows().front();
    QCOMPARE(window.windowId(), 7);
    QCOMPARE(window.initialTab(), std::optional<QString>(QStringLiteral("about")));
    QVERIFY(window.window()->isVisible());
    QCOMPARE(window.window()->title(), QStringLiteral("Quillet Settings"));
    QCOMPARE(window.registry().read(isSecondaryWindowProvider), true);
    QCOMPARE(MultiWindow::instance().windows().first().argument, QStringLiteral("settings:about"));

    // Closing is expected to drop the window from both lists. QTRY_COMPARE keeps processing events
    // until the removal has happened.
    window.window()->close();
    QTRY_COMPARE(entry.settingsWindows().size(), 0u);
    QCOMPARE(MultiWindow::instance().windows().size(), 0);
}

void TestAppSpine::hotkeyChanged_data()
{
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<QStringList>("expected");
    // A text hotkey reaches the first callback and then the second, in that order.
    QTest::newRow("new hotkey") << QVariant(QStringLiteral("cmd+shift+k"))
                                << QStringList{"change cmd+shift+k", "update cmd+shift+k"};
    // An empty, missing or non-text argument runs neither callback and logs no change, yet the
    // reply is still true.
    QTest::newRow("empty") << QVariant(QString()) << QStringList{};
    QTest::newRow("missing") << QVariant() << QStringList{};
    QTest::newRow("not a text") << QVariant(5) << QStringList{};
}

void TestAppSpine::hotkeyChanged()
{
    QFETCH(QVariant, argument);
    QFETCH(QStringList, expected);
    LogCapture log;
    ChannelMessenger messenger;
    QStringList done;
    // The five callbacks are positional: the first two take the hotkey, and empty slots stand for
    // unused ones.
    InterWindowHandler handler({
        [&done](QString hotkey) -> QCoro::Task<> {
            done.append(QStringLiteral("change ") + hotkey);
            co_return;
        },
        [&done](QString hotkey) -> QCoro::Task<> {
            done.append(QStringLiteral("update ") + hotkey);
            co_return;
        },
        {},
        {},
        {},
    });
    handler.install(messenger);

    // The call goes through the messenger on the channel's name, the same way a message from
    // another window arrives.
    const QVariant reply = awaitTask(
        messenger.invokeHostMethod(QString::fromLatin1(InterWindowChannel::name), "hotkeyChanged", argument));

    QCOMPARE(reply, QVariant(true));
    QCOMPARE(done, expected);
    QVERIFY(log.contains(QStringLiteral("Received method call: hotkeyChanged")));
    // The change line is logged only when a hotkey was actually passed on.
    QCOMPARE(log.contains(QStringLiteral("Hotkey changed from settings window: cmd+shift+k")),
             !expected.isEmpty());
}

void TestAppSpine::settingsChangedReloadsSettingsBeforeTheDictionary()
{
    ChannelMessenger messenger;
    QStringList done;
    // The settings callback sleeps 30 ms between its two entries. If the dictionary callback did
    // not wait for it, "dictionary loaded" would land between them.
    InterWindowHandler handler({
        {},
        {},
        [&done]() -> QCoro::Task<> {
            done.append(QStringLiteral("settings started"));
            co_await QCoro::sleepFor(std::chrono::milliseconds(30));
            done.append(QStringLiteral("settings loaded"));
        },
        [&done]() -> QCoro::Task<> {
            done.append(QStringLiteral("dictionary loaded"));
            co_return;
        },
        {},
    });
    handler.install(messenger);

    awaitTask(InterWindowChannel::notifySettingsChanged(messenger));

    QCOMPARE(done, QStringList({"settings started", "settings loaded", "dictionary loaded"}));
}

void TestAppSpine::settingsChangedBringsInTheOtherWindowsDictionary()
{
    // Only the preferences are overridden; every other provider is the real one.
    Registry registry({overrideWithValue(sharedPreferencesProvider, m_preferences)});
    FakeWindowControl window;
    ChannelMessenger interWindow;
    QuilletAppState state(registry, window, interWindow);
    state.setUp();
    QVERIFY(registry.read(dictionaryNotifierProvider).isEmpty()); // built, loads at once
    // Polled, because the user dictionary finishes loading after setUp returns.
    QTRY_VERIFY(registry.read(userDictionaryProvider)->isLoaded());
    QTRY_COMPARE(registry.read(settingsNotifierProvider).selectedDomain, QStringLiteral("general"));

    // The settings window stores a domain and a term through its own store.
    auto settingsWindowStore = loadPreferences();
    SettingsService settings(settingsWindowStore);
    awaitTask(settings.saveSettings(
        SettingsState{}.copyWith([](SettingsState &s) { s.selectedDomain = QStringLiteral("medical"); })));
    UserDictionary dictionary(settingsWindowStore);
    awaitTask(dictionary.addTerm(QStringLiteral("HIPAA"), QStringLiteral("medical")));

    // Once the notification has been awaited, the main registry must show the other store's domain
    // and term.
    awaitTask(InterWindowChannel::notifySettingsChanged(interWindow));

    QCOMPARE(registry.read(settingsNotifierProvider).selectedDomain, QStringLiteral("medical"));
    QCOMPARE(
        registry.read(dictionaryNotifierProvider.notifier)->buildPromptForDomain(QStringLiteral("medical")),
        QStringLiteral("HIPAA"));
    // Exactly one entry: the single term added through the other store.
    QCOMPARE(registry.read(dictionaryNotifierProvider).size(), 1);
}

void TestAppSpine::unknownInterWindowMethod()
{
    LogCapture log;
    ChannelMessenger messenger;
    // No callbacks at all. The unknown name must still be answered, with an invalid reply and a
    // warning.
    InterWindowHandler handler({});
    handler.install(messenger);

    const QVariant reply = awaitTask(
        messenger.invokeHostMethod(QString::fromLatin1(InterWindowChannel::name), "resizeEverything"));

    QVERIFY(!reply.isValid());
    QVERIFY(log.contains(QStringLiteral("Unknown method call: resizeEverything"), LogLevel::warning));
}

void TestAppSpine::senderLogsWhenTheMainWindowDoesNotAnswer()
{
    LogCapture log;
    ChannelMessenger messenger; // no main window listening

    awaitTask(InterWindowChannel::notifySettingsChanged(messenger));
    awaitTask(InterWindowChannel::notifyHotkeyChanged(QStringLiteral("cmd+k"), messenger));
    // A model handed to nobody is not in use anywhere: the settings window
    // keeps its previous one.
    const std::optional<QString> refused =
        awaitTask(InterWindowNotifierMacOS(messenger).switchModel(QStringLiteral("small")));
    QVERIFY(refused && refused->contains(QStringLiteral("No implementation found for method switchModel")));

    // The two notify calls do not throw when nobody listens; each one logs a warning naming the
    // missing-plugin error.
    QVERIFY(log.contains(
        QStringLiteral("Failed to notify main window of settings change: MissingPluginException"),
        LogLevel::warning));
    QVERIFY(
        log.contains(QStringLiteral("Failed to notify main window of hotkey change: MissingPluginException"),
                     LogLevel::warning));
}

void TestAppSpine::expandedViewResizesOnlyOnAChange()
{
    // Filled by the override's factory, so the test can reach the subclass that publishes
    // unchanged values.
    std::shared_ptr<RepublishingExpandedView> holder;
    Registry registry({overrideWithValue(sharedPreferencesProvider, m_preferences),
                       overrideWith<std::shared_ptr<ExpandedViewNotifier>>(
                           expandedViewProvider.notifier, [&holder](Ref &ref) {
                               holder = std::make_shared<RepublishingExpandedView>(
                                   ref.watch(sharedPreferencesProvider));
                               return holder;
                           })});
    FakeWindowControl window;
    ChannelMessenger interWindow;
    QuilletAppState state(registry, window, interWindow);
    state.setUp();
    QVERIFY(holder);

    // Expanding sets the minimum size, makes the window resizable and then maximises it, and it
    // stores the flag in preferences.
    holder->toggle();
    QCOMPARE(window.calls, QStringList({"minimum 500x165", "resizable", "maximize"}));
    QCOMPARE(m_preferences->value("is_expanded_view").toBool(), true);

    window.calls.clear();
    // Publishing true again and asking to expand while already expanded must both leave calls
    // empty: resizing follows only a change of value.
    holder->publish(true);
    holder->setExpanded();
    QVERIFY2(window.calls.isEmpty(), qPrintable(window.calls.join(", ")));

    // Collapsing unmaximises first, then sets the size and minimum back to 500x165 and fixes the
    // window.
    holder->toggle();
    QCOMPARE(window.calls, QStringList({"unmaximize", "size 500x165", "minimum 500x165", "fixed"}));
    QCOMPARE(m_preferences->value("is_expanded_view").toBool(), false);
}

void TestAppSpine::expandFailureIsLogged()
{
    LogCapture log;
    Registry registry({overrideWithValue(sharedPreferencesProvider, m_preferences)});
    FakeWindowControl window;
    window.failMaximize = true;
    ChannelMessenger interWindow;
    QuilletAppState state(registry, window, interWindow);
    state.setUp();

    // toggle must not throw when maximize fails; the failure is logged at error level instead.
    registry.read(expandedViewProvider.notifier)->toggle();

    QVERIFY(log.contains(QStringLiteral("Failed to maximize window: Exception: no window manager"),
                         LogLevel::error));
}

void TestAppSpine::menuCommandsReachTheirHandlers()
{
    LogCapture log;
    FakeHost host(ChannelMessenger::instance());
    // An empty answer to terminateNow, so the app gets a reply if any command here asks the host
    // to terminate.
    host.answer(menuBar, QStringLiteral("terminateNow"), QVariant());
    Registry registry({overrideWithValue(sharedPreferencesProvider, m_preferences)});
    FakeWindowControl window;
    ChannelMessenger interWindow;
    QuilletAppState state(registry, window, interWindow);
    state.setUp();

    // The live-recording command expands the view, which ends with a maximise.
    awaitTask(host.callApp(menuBar, QStringLiteral("onLiveRecording")));
    QCOMPARE(registry.read(expandedViewProvider), true);
    QCOMPARE(window.calls.last(), QStringLiteral("maximize"));

    awaitTask(host.callApp(menuBar, QStringLiteral("onTranscribeFile"))); // already expanded: stays so
    QCOMPARE(registry.read(expandedViewProvider), true);

    // An unknown command gets an invalid reply and a warning with the "Menu bar: " prefix.
    const QVariant reply = awaitTask(host.callApp(menuBar, QStringLiteral("onSomethingNew")));
    QVERIFY(!reply.isValid());
    QVERIFY(log.contains(QStringLiteral("Menu bar: Unknown method call: onSomethingNew"), LogLevel::warning));
}

void TestAppSpine::menuCommandsBeforeSetUpAreIgnored()
{
    FakeHost host(ChannelMessenger::instance());
    Registry registry({overrideWithValue(sharedPreferencesProvider, m_preferences)});
    registry.read(menuBarManagerProvider); // built, but no callbacks handed over yet

    const QVariant reply = awaitTask(host.callApp(menuBar, QStringLiteral("onLiveRecording")));

    QVERIFY(!reply.isValid());
    // The command is dropped before setUp hands over callbacks, so the view stays collapsed.
    QCOMPARE(registry.read(expandedViewProvider), false);
}

void TestAppSpine::quitWaitsThenAsksTheHostToTerminate()
{
    QStringList events;
    FakeHost host(ChannelMessenger::instance());
    // Records termination in the same list as the model's freeing, so the order of the two can be
    // compared.
    host.respond(menuBar, QStringLiteral("terminateNow"), [&events](const QVariant &) {
        events.append(QStringLiteral("terminate"));
        return QVariant();
    });
    Registry registry(
        {overrideWithValue(sharedPreferencesProvider, m_preferences),
         overrideWith<std::shared_ptr<WhisperService>>(whisperServiceProvider, [&events](Ref &) {
             return std::make_shared<SlowToFreeWhisper>(&events);
         })});
    registry.read(whisperServiceProvider); // a model is in use
    FakeWindowControl window;
    ChannelMessenger interWindow;
    QuilletAppState state(registry, window, interWindow);
    state.setUp();
    // Started just before the quit command, so the measured time covers only the quit sequence.
    QElapsedTimer clock;
    clock.start();

    // The host's answer to the command waits for the whole quit sequence.
    awaitTask(host.callApp(menuBar, QStringLiteral("onRequestQuit")));

    QCOMPARE(events, QStringList({"model freed", "terminate"}));
    // The quit must take at least the 50 ms that freeing the model needs plus the fixed quit
    // pause.
    QVERIFY(clock.elapsed() >= 50 + QuilletAppState::quitPause.count());
}

// Linux tray applications hide on close and live on in the tray; with no
// tray to find them again, closing quits.
void TestAppSpine::closingTheWindowHidesItToTheTray_data()
{
    QTest::addColumn<QVariant>("trayAnswer"); // invalid: the host does not answer
    QTest::addColumn<bool>("hides");
    QTest::newRow("tray shown") << QVariant(true) << true;
    QTest::newRow("no tray") << QVariant(false) << false;
    QTest::newRow("host cannot say") << QVariant() << false;
}

void TestAppSpine::closingTheWindowHidesItToTheTray()
{
    QFETCH(QVariant, trayAnswer);
    QFETCH(bool, hides);
    bool terminated = false;
    FakeHost host(ChannelMessenger::instance());
    host.respond(menuBar, QStringLiteral("terminateNow"), [&terminated](const QVariant &) {
        terminated = true;
        return QVariant();
    });
    // When no answer is registered the host stays silent, and that is expected to be treated the
    // same as "no tray".
    if (trayAnswer.isValid())
        host.answer(menuBar, QStringLiteral("isTrayShown"), trayAnswer);
    Registry registry({overrideWithValue(sharedPreferencesProvider, m_preferences)});
    FakeWindowControl window;
    ChannelMessenger interWindow;
    QuilletAppState state(registry, window, interWindow);
    state.setUp();
    // Clears start-up's calls, so only what closing does is checked.
    window.calls.clear();

    awaitTask(state.closeMainWindow());

    // The window hides exactly when the host reports a tray, and the host is asked to terminate in
    // every other case.
    QCOMPARE(window.calls.contains(QStringLiteral("hide")), hides);
    QCOMPARE(terminated, !hides);
    if (!hides)
        return;
    // The tray's "Open Quillet" brings it back.
    awaitTask(host.callApp(menuBar, QStringLiteral("onShowWindow")));
    // Bringing the window back from the tray ends with a focus call.
    QCOMPARE(window.calls.last(), QStringLiteral("focus"));
}

void TestAppSpine::quitEndsARecognitionInsteadOfWaitingForIt()
{
    FakeHost host(ChannelMessenger::instance());
    bool terminated = false;
    host.respond(menuBar, QStringLiteral("terminateNow"), [&terminated](const QVariant &) {
        terminated = true;
        return QVariant();
    });
    auto whisper = std::make_shared<HeldWhisper>();
    // While held, the recognition does not finish by itself, so quitting has to end it.
    whisper->held = true; // a long recognition: it would take seconds
    Registry registry({overrideWithValue(sharedPreferencesProvider, m_preferences),
                       overrideWith<std::shared_ptr<WhisperService>>(
                           whisperServiceProvider,
                           [whisper](Ref &) -> std::shared_ptr<WhisperService> { return whisper; })});
    registry.read(whisperServiceProvider);
    FakeWindowControl window;
    ChannelMessenger interWindow;
    QuilletAppState state(registry, window, interWindow);
    state.setUp();
    QString outcome;
    // whisper and outcome are parameters, not captures, so they live in the coroutine frame rather
    // than in the lambda temporary, which is gone once this statement ends. outcome is a reference
    // to the local above, which must stay alive until the task is awaited at the end.
    auto recognising = [](std::shared_ptr<HeldWhisper> whisper, QString &outcome) -> QCoro::Task<> {
        try {
            QCoro::Task<TranscriptionResult> running =
                whisper->transcribe(QByteArray(32000, '\0'), std::nullopt, QStringLiteral("en"), 0.0);
            outcome = (co_await running).text;
        } catch (const WhisperException &error) {
            outcome = error.toString();
        }
    }(whisper, outcome);
    // Waits until the recognition is actually running before quitting.
    QTRY_COMPARE(whisper->inFlight, 1);

    awaitTask(host.callApp(menuBar, QStringLiteral("onRequestQuit")));

    QVERIFY(terminated);
    // The quit aborts the running recognition instead of waiting for it, so inFlight is back to 0
    // once the host has been asked to terminate.
    QCOMPARE(whisper->inFlight, 0); // ended, not left running behind the exit
    // The abort reaches the caller as a transcription failure that wraps the abort error, caught
    // and turned into text by the coroutine.
    QCOMPARE(outcome, QStringLiteral("WhisperException: Transcription failed (caused by: WhisperException: "
                                     "Transcription aborted)"));
    // Lets the coroutine finish before outcome and whisper go out of scope.
    awaitTask(std::move(recognising));
}

void TestAppSpine::settingsWindowOpensOnceAndAgainAfterClosing()
{
    AppEntry entry;
    FakeWindowControl mainWindow;
    // Uses the shared MultiWindow and the fake as the main window, so focusing the main window can
    // be checked through its calls.
    WindowManagerMacOS windows(MultiWindow::instance(), &mainWindow);
    QCOMPARE(awaitTask(windows.isSettingsWindowOpen()), false);

    awaitTask(windows.openSettingsWindow());
    const std::optional<int> firstId = windows.settingsWindowId();
    QVERIFY(firstId);
    // A second open while one is open must not create another window, and the remembered id stays
    // the same.
    awaitTask(windows.openSettingsWindow()); // brought to the front, not created again

    QCOMPARE(entry.settingsWindows().size(), 1u);
    QCOMPARE(windows.settingsWindowId(), firstId);
    QCOMPARE(awaitTask(windows.isSettingsWindowOpen()), true);

    entry.settingsWindows().front()->window()->close();
    QTRY_COMPARE(entry.settingsWindows().size(), 0u);
    // The id is cleared when the window closes, so the next open creates a new window.
    QCOMPARE(windows.settingsWindowId(), std::nullopt); // forgotten when the window went
    QCOMPARE(awaitTask(windows.isSettingsWindowOpen()), false);

    awaitTask(windows.openSettingsWindow());
    QCOMPARE(entry.settingsWindows().size(), 1u);
    // The new window gets an id different from the first, and the manager remembers the new id.
    QVERIFY(windows.settingsWindowId() && *windows.settingsWindowId() != *firstId);
    QCOMPARE(entry.settingsWindows().front()->windowId(), *windows.settingsWindowId());

    awaitTask(windows.focusMainWindow());
    QCOMPARE(mainWindow.calls.last(), QStringLiteral("focus"));
    entry.settingsWindows().front()->window()->close();
    QTRY_COMPARE(entry.settingsWindows().size(), 0u);
}

void TestAppSpine::openSettingsMenuCommandOpensTheWindow()
{
    AppEntry entry;
    FakeHost host(ChannelMessenger::instance());
    FakeWindowControl window;
    Registry registry({overrideWithValue(sharedPreferencesProvider, m_preferences),
                       overrideWithValue<WindowControl *>(mainWindowControlProvider, &window)});
    ChannelMessenger interWindow;
    QuilletAppState state(registry, window, interWindow);
    state.setUp();

    awaitTask(host.callApp(menuBar, QStringLiteral("onOpenSettings")));

    // Polled, because the window appears only after the command has been handled.
    QTRY_COMPARE(entry.settingsWindows().size(), 1u);
    QCOMPARE(entry.settingsWindows().front()->registry().read(isSecondaryWindowProvider), true);
    entry.settingsWindows().front()->window()->close();
    QTRY_COMPARE(entry.settingsWindows().size(), 0u);
}

void TestAppSpine::frameworkErrorsGoToTheErrorHandler()
{
    LogCapture log;
    QQmlEngine engine;
    // Attached before any component is created, so errors from the components below reach the
    // hook.
    FrameworkErrorHook::attach(engine);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nItem { width: undefinedThing.width }", QUrl("qrc:/broken.qml"));
    std::unique_ptr<QObject> item(component.create());
    QVERIFY(item);
    QTRY_VERIFY(log.contains(QStringLiteral("Qt Quick Framework Error: qrc:/broken.qml:2"), LogLevel::error));

    QQmlComponent unbuildable(&engine);
    // An unknown property makes the component fail to build, so there is no object. Its errors are
    // passed on by hand and logged at fatal level.
    unbuildable.setData("import QtQuick\nItem { noSuchProperty: 1 }", QUrl("qrc:/unbuildable.qml"));
    QVERIFY(unbuildable.isError());
    FrameworkErrorHook::reportBuildFailure(unbuildable.errors());
    QVERIFY(
        log.contains(QStringLiteral("Qt Quick Framework Error: qrc:/unbuildable.qml:2"), LogLevel::fatal));
}

void TestAppSpine::menuStatusWords_data()
{
    QTest::addColumn<RecordingStatus>("status");
    QTest::addColumn<QString>("word");
    QTest::newRow("idle") << RecordingStatus::idle << "idle";
    QTest::newRow("recording") << RecordingStatus::recording << "recording";
    QTest::newRow("processing") << RecordingStatus::processing << "processing";
    // A completed recording shows the same word as idle; every other status shows its own name.
    QTest::newRow("completed") << RecordingStatus::completed << "idle";
    QTest::newRow("error") << RecordingStatus::error << "error";
}

void TestAppSpine::menuStatusWords()
{
    QFETCH(RecordingStatus, status);
    QFETCH(QString, word);
    QCOMPARE(QuilletAppState::menuStatusWord(status), word);
}

QTEST_MAIN(TestAppSpine)
#include "tst_app_spine.moc"
