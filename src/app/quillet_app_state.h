#pragma once

#include "app/inter_window_channel.h"
#include "core/window/window_control.h"
#include "features/recording/models/recording_state.h"
#include "shared/registry/registry.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class AboutPageViewModel;
class MenuBarManager;
class RestartPromptViewModel;
class VoiceToTextController;

// The root application state of the main window: after the first frame it
// wires the inter-window channel, the status-bar menu's commands and the
// window's expanded/collapsed form; it owns the quit sequence.
class QuilletAppState : public QObject {
    Q_OBJECT

public:
    QuilletAppState(Registry &registry, WindowControl &window, ChannelMessenger &interWindowMessenger,
                    QObject *parent = nullptr);
    ~QuilletAppState() override;

    // Runs once, after the first frame.
    void setUp();

    // Shown when the paste permission is granted while running; the
    // permission poll starts in setUp().
    void setRestartPrompt(RestartPromptViewModel *prompt) { m_restartPrompt = prompt; }
    // Answers the tray's "About" and "Check for Updates".
    void setAbout(AboutPageViewModel *about) { m_about = about; }

    // Keeps the status-bar menu told which model is ready, if any.
    void listenToInitialization();
    // Keeps the status-bar menu's status word in step with the recording,
    // and at "processing" until a dictation's text has landed.
    void listenToRecording();

    // Shows the main window and brings it to the front (the tray's "Show").
    void showMainWindow();

    // "recording", "processing", "error", or "idle" for every other status.
    static QString menuStatusWord(RecordingStatus status);

    // The "quit" menu command: free the recogniser, then have the host end the process.
    QCoro::Task<> requestQuit();
    // The main window's close button. With a tray, the window hides and
    // Quillet runs on there (a dictation goes on under the floating
    // indicator); without one, closing quits, keeping a running recording.
    QCoro::Task<> closeMainWindow();
    // Called when a quit starts, by the tray or a termination signal: the
    // entry arms the deadline past which the process ends regardless.
    void setOnQuitStarted(std::function<void()> onQuitStarted) { m_onQuitStarted = std::move(onQuitStarted); }

    // Between freeing the recogniser and ending the process.
    static constexpr std::chrono::milliseconds quitPause{200};
    // How long a quit waits for dictations being recognised to land; those
    // that do not are transcribed at the next start.
    static constexpr std::chrono::milliseconds quitGrace{3000};

signals:
    // The tray asked for the settings and no settings window can be opened.
    void settingsPanelRequested();

private:
    void _installInterWindowHandler();
    // After a reload: a selected model that changed with the stored record
    // (the settings reset to their defaults) goes into the one recogniser,
    // here, once. A model chosen on the model page arrives as a switch instead.
    void _loadChangedModel();
    void _installMenuBarHandlers();
    // The tray's "Transcribe File": the file dialog, then the chosen file.
    void _transcribeFile();
    void _listenToHotkeySetting();
    void _listenToExpandedView();
    void _updateMenuStatus(bool recordingChanged);
    // Recording, or its text still on the way.
    bool _dictationBusy();
    void _expand();
    void _collapse();
    std::shared_ptr<MenuBarManager> _menuBar();
    std::shared_ptr<VoiceToTextController> _voiceToText();

    Registry &m_registry;
    WindowControl &m_window;
    ChannelMessenger &m_interWindowMessenger;
    std::unique_ptr<InterWindowHandler> m_interWindowHandler;
    ListenerHandle m_expandedViewSubscription;
    ListenerHandle m_hotkeySubscription;
    ListenerHandle m_hotkeyStatusSubscription;
    ListenerHandle m_initializationSubscription;
    ListenerHandle m_deliveringSubscription;
    QString m_menuStatus;
    ListenerHandle m_recordingSubscription;
    std::function<void()> m_onQuitStarted;
    RestartPromptViewModel *m_restartPrompt = nullptr;
    AboutPageViewModel *m_about = nullptr;
    bool m_setUp = false;
};
