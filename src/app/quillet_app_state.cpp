/*
 * Holds the main window's root state. The constructor already follows the hotkey setting; setUp,
 * run once after the first frame, installs the inter-window handler, the status-bar menu's
 * callbacks, the restart prompt's watch and the expanded-view listener. Registry listeners keep
 * the menu's model, status word and hotkey in step, and switch the window between its collapsed
 * strip and a maximised form. The menu bar and the voice-to-text controller are read through
 * helpers that log and return null on failure. Services that may never have been built are checked
 * with isBuilt first, so closing or quitting does not create them.
 */
#include "quillet_app_state.h"

#include "app/main_window_preparation.h"
#include "core/whisper/dictionary/dictionary_providers.h"
#include "core/whisper/whisper_providers.h"
#include "features/initialization/providers/initialization_providers.h"
#include "features/recording/providers/expanded_view_provider.h"
#include "features/recording/providers/recording_providers.h"
#include "features/settings/controllers/about_page_view_model.h"
#include "features/settings/providers/settings_providers.h"
#include "features/upload/providers/upload_providers.h"
#include "features/workflow/controllers/restart_prompt_view_model.h"
#include "features/workflow/providers/menu_bar_provider.h"
#include "features/workflow/providers/voice_to_text_providers.h"
#include "shared/providers/window_providers.h"
#include "shared/utils/app_logger.h"
#include "shared/utils/async_delay.h"

#include <QCoreApplication>

QuilletAppState::QuilletAppState(Registry &registry, WindowControl &window,
                                 ChannelMessenger &interWindowMessenger, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
    , m_window(window)
    , m_interWindowMessenger(interWindowMessenger)
{
    // Subscribed at construction, before setUp, so a hotkey change made at any point reaches the
    // controller and the menu.
    _listenToHotkeySetting();
}

QuilletAppState::~QuilletAppState() = default;

void QuilletAppState::setUp()
{
    // A second call returns here, so handlers and listeners are never installed twice.
    if (m_setUp)
        return;
    m_setUp = true;
    _installInterWindowHandler();
    _installMenuBarHandlers();
    if (m_restartPrompt)
        m_restartPrompt->startWatching();
    _listenToExpandedView();
}

void QuilletAppState::_installInterWindowHandler()
{
    // The handler installed on the inter-window messenger calls these coroutines; each one reads
    // its notifier from the registry when it runs.
    InterWindowHandler::Actions actions;
    actions.updateHotkey = [this](QString hotkey) -> QCoro::Task<> {
        auto settings = m_registry.read(settingsNotifierProvider.notifier);
        // The settings window has stored more than the hotkey (microphone,
        // theme, a reset) without saying so: take the stored record first, or
        // saving this window's copy would undo those changes.
        co_await settings->loadSettings();
        co_await settings->updateHotkey(hotkey);
    };
    actions.reloadSettings = [this]() -> QCoro::Task<> {
        auto settings = m_registry.read(settingsNotifierProvider.notifier);
        co_await settings->loadSettings();
        // A reload can change the selected model; _loadChangedModel decides whether to load it.
        _loadChangedModel();
    };
    actions.reloadDictionary = [this]() -> QCoro::Task<> {
        auto dictionary = m_registry.read(dictionaryNotifierProvider.notifier);
        co_await dictionary->reload();
    };
    actions.switchModel = [this](QString model) -> QCoro::Task<std::optional<QString>> {
        const std::shared_ptr<ModelSwitchNotifier> switcher =
            m_registry.read(modelSwitchNotifierProvider.notifier);
        QCoro::Task<std::optional<QString>> switching = switcher->switchTo(std::move(model));
        // The switch's optional result is handed back to the handler unchanged.
        co_return co_await switching;
    };
    m_interWindowHandler = std::make_unique<InterWindowHandler>(std::move(actions));
    // Installed only once all actions are filled in.
    m_interWindowHandler->install(m_interWindowMessenger);
}

void QuilletAppState::_loadChangedModel()
{
    // isBuilt does not build the provider, so a reload that arrives before start-up creates no
    // initialization notifier.
    if (!m_registry.isBuilt(initializationNotifierProvider.notifier))
        return; // not started yet: the start-up sequence takes the stored model
    const std::shared_ptr<InitializationNotifier> initialization =
        m_registry.read(initializationNotifierProvider.notifier);
    // Only an idle notifier with nothing loaded is started; a loaded model, or any status other
    // than idle, is left alone.
    if (initialization->isLoaded() || initialization->state().status != InitializationStatus::idle)
        return;
    AppLogger::info(QStringLiteral("Loading the model stored by the settings window: ") +
                    initialization->modelId());
    initialization->initialize(); // its failure is published as the error state
}

std::shared_ptr<MenuBarManager> QuilletAppState::_menuBar()
{
    try {
        // read can throw when the provider fails to build. Callers treat null as "no menu" and
        // skip their menu update.
        return m_registry.read(menuBarManagerProvider);
    } catch (const std::exception &error) {
        AppLogger::warning(QStringLiteral("No status-bar menu"), error);
        return nullptr;
    }
}

std::shared_ptr<VoiceToTextController> QuilletAppState::_voiceToText()
{
    try {
        // Logged as an error, unlike the menu's warning; every caller skips its command on null.
        return m_registry.read(voiceToTextControllerProvider);
    } catch (const std::exception &error) {
        AppLogger::error(QStringLiteral("No voice-to-text controller"), error);
        return nullptr;
    }
}

void QuilletAppState::_installMenuBarHandlers()
{
    auto menuBar = _menuBar();
    // Without a menu there are no tray commands to install.
    if (!menuBar)
        return;
    MenuBarManager::Callbacks callbacks;
    callbacks.onStartRecording = [this] {
        if (auto controller = _voiceToText())
            controller->startRecording();
    };
    callbacks.onStopRecording = [this] {
        if (auto controller = _voiceToText())
            controller->stopRecording();
    };
    // Live recording only expands the window.
    callbacks.onLiveRecording = [this] { m_registry.read(expandedViewProvider.notifier)->setExpanded(); };
    callbacks.onTranscribeFile = [this] {
        m_registry.read(expandedViewProvider.notifier)->setExpanded();
        // The window expands before the file dialog opens.
        _transcribeFile();
    };
    callbacks.onOpenSettings = [this] {
        // The window's gear rule: the tray disables the command meanwhile,
        // and one already on its way is turned down here.
        if (_dictationBusy()) {
            AppLogger::info(QStringLiteral("Settings not opened: a dictation is running"));
            return;
        }
        // A false result means no separate settings window could be opened; the signal has
        // QuilletApp show the panel inside the main window instead.
        if (!openSettingsWindow(m_registry))
            emit settingsPanelRequested();
    };
    callbacks.onOpenHotkeySettings = [this] {
        // Unlike the general settings command, the hotkey command skips the busy check.
        if (!openSettingsWindow(m_registry, QStringLiteral("hotkey")))
            emit settingsPanelRequested();
    };
    callbacks.onCheckForUpdates = [this] {
        // m_about stays null until setAbout; the About commands do nothing then.
        if (m_about)
            m_about->checkForUpdatesFromMenu();
    };
    callbacks.onOpenAbout = [this] {
        if (m_about)
            m_about->requestDialog();
    };
    callbacks.onRequestQuit = [this]() -> QCoro::Task<> { co_await requestQuit(); };
    callbacks.onShowWindow = [this] { showMainWindow(); };
    menuBar->setCallbacks(std::move(callbacks));
    // Seeds the menu with the current hotkey, since the hotkey listener passes on only changes.
    menuBar->updateHotkey(m_registry.read(currentHotkeyProvider));
}

bool QuilletAppState::_dictationBusy()
{
    // Busy while recording or processing, or while the delivering flag is true; idle or error with
    // nothing delivering counts as free.
    const RecordingStatus status = m_registry.read(recordingNotifierProvider).status;
    return status == RecordingStatus::recording || status == RecordingStatus::processing ||
           m_registry.read(dictationDeliveringProvider);
}

void QuilletAppState::showMainWindow()
{
    try {
        m_window.focus();
    } catch (const std::exception &error) {
        AppLogger::warning(QStringLiteral("Failed to show the main window"), error);
    }
}

void QuilletAppState::_transcribeFile()
{
    // The same dialog and the same run as the drop zone's click; the holder
    // publishes how it went.
    [](std::shared_ptr<UploadNotifier> upload) -> QCoro::Task<> {
        // The lambda captures nothing and takes the notifier as a parameter. Parameters are copied
        // into the coroutine frame, so the notifier stays alive across the await after the
        // temporary lambda is gone. Nothing awaits this task, so errors are caught and logged
        // here.
        try {
            QCoro::Task<std::optional<QString>> running = upload->selectAndTranscribe();
            co_await running;
        } catch (const std::exception &error) {
            AppLogger::error(QStringLiteral("Failed to transcribe a file"), error);
        }
    }(m_registry.read(uploadNotifierProvider.notifier));
}

void QuilletAppState::listenToInitialization()
{
    // The model in use, not merely the selected one: a switch that failed
    // leaves the previous model named, and one that succeeded names the new
    // one although readiness never changed.
    m_initializationSubscription = m_registry.listen<std::optional<QString>>(
        readyModelProvider,
        [this](const std::optional<std::optional<QString>> &, const std::optional<QString> &model) {
            // The model has a value only while one is ready: its presence goes as the loaded flag
            // and the name alongside it.
            if (auto menuBar = _menuBar())
                menuBar->updateModelLoaded(model.has_value(), model);
        },
        true);
}

QString QuilletAppState::menuStatusWord(RecordingStatus status)
{
    switch (status) {
    case RecordingStatus::recording:
        return QStringLiteral("recording");
    case RecordingStatus::processing:
        return QStringLiteral("processing");
    case RecordingStatus::error:
        return QStringLiteral("error");
    // Covers idle and any status not listed above.
    default:
        return QStringLiteral("idle");
    }
}

void QuilletAppState::listenToRecording()
{
    m_recordingSubscription = m_registry.listen<RecordingState>(
        recordingNotifierProvider,
        [this](const std::optional<RecordingState> &previous, const RecordingState &state) {
            // The first notification (no previous state) goes through; after that, only a change
            // of status does.
            if (previous && previous->status == state.status)
                return; // levels and frames: the menu shows the status only
            _updateMenuStatus(true);
        });
    m_deliveringSubscription = m_registry.listen<bool>(
        dictationDeliveringProvider, [this](const std::optional<bool> &, bool) { _updateMenuStatus(false); });
}

void QuilletAppState::_updateMenuStatus(bool recordingChanged)
{
    const RecordingStatus recording = m_registry.read(recordingNotifierProvider).status;
    // The recording has ended, its text not landed yet: still at work, said once.
    // A next dictation recording meanwhile shows as recording.
    const bool delivering = m_registry.read(dictationDeliveringProvider) &&
                            recording != RecordingStatus::error && recording != RecordingStatus::recording;
    // Example: recording has stopped and the status is idle, with delivering true, which gives
    // "processing". The same with status error gives "error", and a new recording gives
    // "recording".
    const QString word = menuStatusWord(delivering ? RecordingStatus::processing : recording);
    // Skipped when the word is unchanged and either a delivery holds it at "processing" or the
    // call came from the delivering flag. A recording status change otherwise sends the word
    // again, even when it is the same.
    if (word == m_menuStatus && (delivering || !recordingChanged))
        return;
    m_menuStatus = word;
    if (auto menuBar = _menuBar())
        menuBar->updateStatus(word);
}

void QuilletAppState::_listenToHotkeySetting()
{
    m_hotkeySubscription = m_registry.listen<QString>(
        currentHotkeyProvider, [this](const std::optional<QString> &previous, const QString &hotkey) {
            // The first notification and repeats of the same hotkey are ignored; only an actual
            // change is logged and passed on.
            if (!previous || *previous == hotkey)
                return;
            AppLogger::info(QStringLiteral("Hotkey setting changed from %1 to %2").arg(*previous, hotkey));
            // Not built yet: building it registers the stored hotkey anyway.
            if (m_registry.isBuilt(voiceToTextControllerProvider)) {
                if (auto controller = _voiceToText())
                    controller->changeHotkey(hotkey);
            }
            if (auto menuBar = _menuBar())
                menuBar->updateHotkey(hotkey);
        });
    // What registration made of it: the menu never shows a refused hotkey as working.
    m_hotkeyStatusSubscription = m_registry.listen<HotkeyStatus>(
        hotkeyStatusProvider, [this](const std::optional<HotkeyStatus> &, const HotkeyStatus &status) {
            // A status that names no hotkey leaves the menu as it is.
            if (status.hotkey.isEmpty())
                return;
            if (auto menuBar = _menuBar())
                menuBar->updateHotkey(status.hotkey,
                                      status.active ? std::nullopt : std::optional<QString>(status.problem));
        });
}

void QuilletAppState::_listenToExpandedView()
{
    m_expandedViewSubscription = m_registry.listen<bool>(
        expandedViewProvider, [this](const std::optional<bool> &previous, bool expanded) {
            // The first value is applied as well, so the window takes whatever form the expanded
            // view holds when setUp starts listening.
            if (previous && *previous == expanded)
                return;
            if (expanded)
                _expand();
            else
                _collapse();
        });
}

void QuilletAppState::_expand()
{
    try {
        // The minimum stays at the collapsed size. Becoming resizable lifts the maximum that
        // collapsing pinned, which would otherwise cap the maximised window.
        m_window.setMinimumSize(mainWindowCollapsedSize);
        m_window.setResizable(true);
        m_window.maximize();
    } catch (const std::exception &error) {
        AppLogger::error(QStringLiteral("Failed to maximize window: ") + *LoggedError(error).text());
    }
}

void QuilletAppState::_collapse()
{
    try {
        // The window leaves the maximised state before it is given the collapsed size.
        if (m_window.isMaximized())
            m_window.unmaximize();
        m_window.setSize(mainWindowCollapsedSize);
        m_window.setMinimumSize(mainWindowCollapsedSize);
        // Last, because it pins minimum and maximum to the current size, which by now is 500 ×
        // 165.
        m_window.setResizable(false);
    } catch (const std::exception &error) {
        AppLogger::error(QStringLiteral("Failed to collapse window: ") + *LoggedError(error).text());
    }
}

QCoro::Task<> QuilletAppState::requestQuit()
{
    AppLogger::info(QStringLiteral("Quit requested"));
    // Called first, so the entry's deadline is armed even if a later step never finishes.
    if (m_onQuitStarted)
        m_onQuitStarted();
    // A dictation being recorded is finalised and kept, and one being
    // recognised gets a few seconds to land; what has not landed is
    // transcribed at the next start.
    if (m_registry.isBuilt(voiceToTextControllerProvider)) {
        // Guarded by isBuilt so that quitting does not build a controller just to prepare it.
        const auto controller = m_registry.read(voiceToTextControllerProvider);
        QCoro::Task<> preparing = controller->prepareToQuit(quitGrace);
        co_await preparing;
    }
    try {
        if (m_registry.isBuilt(recordingNotifierProvider.notifier)) {
            const auto recording = m_registry.read(recordingNotifierProvider.notifier);
            // A recording still running after the grace period is stopped here, and the returned
            // string is added to the pending dictations.
            if (recording->state().status == RecordingStatus::recording) {
                QCoro::Task<QString> stopping = recording->stopRecording();
                const QString kept = co_await stopping;
                m_registry.read(pendingDictationsProvider)->add(kept);
                AppLogger::info(QStringLiteral("Recording kept for later: ") + kept);
            }
        }
    } catch (const std::exception &error) {
        AppLogger::error(QStringLiteral("Failed to finish the recording before quitting"), error);
    }
    // Each step has its own try, so a failure in one still lets the next run and the process still
    // ends.
    try {
        // Only a recogniser that exists holds a model to free. A recognition
        // in progress is ended rather than waited for: its recording stays.
        if (m_registry.isBuilt(whisperServiceProvider)) {
            const std::shared_ptr<WhisperService> whisper = m_registry.read(whisperServiceProvider);
            whisper->abortRecognitions();
            QCoro::Task<> disposing = whisper->dispose();
            co_await disposing;
        }
    } catch (const std::exception &error) {
        AppLogger::error(QStringLiteral("Failed to release the recogniser before quitting"), error);
    }
    // quitPause, 200 ms, between freeing the recogniser and ending the process.
    co_await delay(quitPause);
    // With no menu nothing ends the process here; closeMainWindow calls QCoreApplication::quit for
    // that case.
    if (auto menuBar = _menuBar())
        co_await menuBar->terminateNow();
}

QCoro::Task<> QuilletAppState::closeMainWindow()
{
    bool trayShown = false;
    if (auto menuBar = _menuBar()) {
        QCoro::Task<bool> asking = menuBar->isTrayShown();
        // Without a menu bar trayShown stays false, and closing quits.
        trayShown = co_await asking;
    }
    if (!trayShown) {
        AppLogger::info(QStringLiteral("Main window closed with no tray to keep Quillet in: quitting"));
        QCoro::Task<> quitting = requestQuit();
        co_await quitting;
        // With no status-bar menu there is no host to end the process.
        if (!_menuBar())
            QCoreApplication::quit();
        co_return;
    }
    AppLogger::info(QStringLiteral("Main window hidden; Quillet keeps running in the tray"));
    try {
        m_window.hide();
    } catch (const std::exception &error) {
        AppLogger::warning(QStringLiteral("Failed to hide the main window"), error);
    }
    // An unbuilt controller has nothing to be told; isBuilt avoids building one here.
    if (!m_registry.isBuilt(voiceToTextControllerProvider))
        co_return;
    if (auto controller = _voiceToText()) {
        QCoro::Task<> showing = controller->mainWindowHidden();
        co_await showing;
    }
}
