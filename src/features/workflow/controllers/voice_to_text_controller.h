#pragma once

#include "core/hotkey/hotkey_manager.h"
#include "core/output/text_output_service.h"
#include "core/output/transcription_file_service.h"
#include "core/recordings/pending_dictations.h"
#include "core/window/floating_indicator.h"
#include "features/recording/providers/recording_notifier.h"
#include "features/settings/models/settings_state.h"
#include "features/transcription/providers/transcription_notifier.h"
#include "features/workflow/models/hotkey_status.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>

#include <chrono>
#include <functional>
#include <memory>

// The dictation workflow: the global hotkey toggles a dictation (or, held
// down, records until it is released); the floating
// indicator shows it unless the main window does; the final text is saved,
// then pasted; a dictation with no speech leaves nothing behind. Create it
// with std::make_shared: a running dictation keeps it alive until it ends.
class VoiceToTextController : public std::enable_shared_from_this<VoiceToTextController> {
public:
    struct Collaborators {
        std::shared_ptr<HotkeyManager> hotkeys;
        std::shared_ptr<RecordingNotifier> recording;
        std::shared_ptr<TranscriptionNotifier> transcription;
        std::shared_ptr<TextOutputService> output;
        std::shared_ptr<FloatingIndicator> indicator; // may be absent
        std::shared_ptr<TranscriptionFileService> files;
        // Whether the main window is on screen; no indicator is needed then.
        std::function<QCoro::Task<bool>()> isMainWindowVisible;
        // Reloads the stored settings and returns them.
        std::function<QCoro::Task<SettingsState>()> loadSettings;
        // Stores a hotkey chosen for the user (the fallback for a refused default).
        std::function<QCoro::Task<>(QString hotkey)> storeHotkey;
        // Whether a model is loaded to transcribe with; left empty, one is.
        std::function<bool()> isModelLoaded;
        // Whether pasted text ends with one space (the saved transcript
        // never does); left empty, it does not.
        std::function<bool()> addSpaceAfterDictation;
        // Where a stopped dictation is listed until its text lands; may be absent.
        std::shared_ptr<PendingDictations> pending;
    };
    struct Callbacks {
        std::function<void()> onNoSpeechDetected;
        std::function<void(const QString &savedPath, const std::optional<QString> &recordingPath)>
            onTranscriptionSaved;
        // After every registration attempt.
        std::function<void(const HotkeyStatus &status)> onHotkeyStatus;
        // The default was refused and `hotkey` registered in its place.
        std::function<void(const QString &hotkey)> onHotkeyFallback;
        // A dictation's text reached the user: the time from its stop.
        std::function<void(std::chrono::milliseconds stopToText)> onTextDelivered;
        // True from a dictation's stop until its text is pasted or copied (or
        // it ends without text); false again after.
        std::function<void(bool delivering)> onDelivering;
        // A start was refused before recording; `reason` is for the user.
        std::function<void(const QString &reason)> onStartRefused;
    };

    // Where a dictation with no speech ends: the indicator or the window.
    static const QString noSpeechMessage;
    // Why a start was refused when it could not finish.
    static const QString noModelMessage;
    // Never chosen by the user; many desktops keep Alt+Space for their window menu.
    static const QString defaultHotkey;
    // Tried in order when the default is refused.
    static const QStringList fallbackHotkeys;

    VoiceToTextController(Collaborators collaborators, AutoSaveMode autoSaveMode, Callbacks callbacks);
    ~VoiceToTextController();

    // Hold-to-talk: a press starts, the release stops. Set before initialize().
    void setHoldToTalk(bool holdToTalk) { m_holdToTalk = holdToTalk; }
    bool isHoldToTalk() const { return m_holdToTalk; }

    QCoro::Task<> initialize();
    QCoro::Task<> startRecording();
    QCoro::Task<> stopRecording();
    // Outside control (the session bus): each acts like a hotkey press would,
    // and does nothing when the dictation is not in a state it changes.
    QCoro::Task<> toggle();
    QCoro::Task<> start();
    QCoro::Task<> stop();
    // Ends the recording without transcribing it; the recording is deleted.
    QCoro::Task<> cancel();
    QCoro::Task<bool> changeHotkey(QString hotkey);
    // The main window went away: a recording in progress gets the indicator.
    QCoro::Task<> mainWindowHidden();
    // The application quits: a recording in progress is stopped and kept,
    // listed as pending, for the next start; dictations being recognised get
    // up to `grace` to land. What has not landed by then stays pending.
    QCoro::Task<> prepareToQuit(std::chrono::milliseconds grace);
    QCoro::Task<> dispose();

    bool isInitialized() const { return m_initialized; }
    bool isHotkeyRegistered() const { return m_hotkeyRegistered; }
    bool isDictationActive() const { return m_dictationActive; }

private:
    QCoro::Task<bool> _register(QString hotkey);
    // Registers `hotkey`; true when it took. A refusal is described in the status.
    QCoro::Task<bool> _registerReporting(QString hotkey);
    // The default was refused: the first fallback that registers is kept and stored.
    QCoro::Task<> _registerFallback();
    void _publish(HotkeyStatus status);
    // What a press may do: either, or only one of the two.
    enum class Press { toggle, startOnly, stopOnly };
    void _onHotkeyPressed();
    void _onHotkeyReleased();
    QCoro::Task<> _handlePress(Press press = Press::toggle);
    QCoro::Task<> _start();
    // Logs the failure and ends the dictation this controller believed active.
    QCoro::Task<> _abandon(QString context, std::exception_ptr failure);
    QCoro::Task<> _stopAndTranscribe();
    // Lists or unlists a kept recording as waiting for its text.
    void _markPending(const QString &recordingPath, bool pending);
    // Saves (per the auto-save mode), then pastes or copies `text`.
    // `sinceStop` runs from the stop press: the time the user waits for the text.
    QCoro::Task<> _deliver(DictationTranscript transcript, QElapsedTimer clock, QElapsedTimer sinceStop);
    QCoro::Task<> _finishCutShortDictation();
    // Files the transcript under its own recording, whatever runs now.
    QCoro::Task<std::optional<QString>> _save(DictationTranscript transcript);
    // Removes the dictation's recording of nothing.
    QCoro::Task<> _handleNoSpeech(QString recordingPath);
    QCoro::Task<> _showIndicator();
    QCoro::Task<> _hideIndicator();
    // The recording ended: the indicator, when up, stays and reads transcribing.
    QCoro::Task<> _indicateTranscribing();
    // The dictation ended without text: a short message where the user looks.
    QCoro::Task<> _indicateNoSpeech();
    // A start that could not finish: said at once, nothing recorded.
    QCoro::Task<> _refuseStart(QString reason);
    // +1 when a dictation's stop begins, -1 when its text has landed.
    void _setDelivering(int change);
    void _onRecordingState(const RecordingState &state);
    void _onTranscriptionState(const TranscriptionState &state);
    void _unsubscribe();
    QCoro::Task<> _releaseHotkey();

    Collaborators m_;
    AutoSaveMode m_autoSaveMode;
    Callbacks m_callbacks;
    bool m_initialized = false;
    bool m_hotkeyRegistered = false;
    bool m_disposed = false;
    bool m_dictationActive = false;
    QString m_lastRefusal; // why the last hotkey tried was refused
    // Started when a stop is asked for: the stop-to-text time users feel
    // includes hiding the indicator.
    QElapsedTimer m_sinceStop;
    int m_deliveries = 0;
    bool m_holdToTalk = false;
    // Set by prepareToQuit: a recognition that fails now was ended by the quit.
    bool m_quitting = false;
    // A stop came while the recording was still starting: it stops once started.
    bool m_stopWhenStarted = false;
    int m_recordingListener = 0;
    int m_transcriptionListener = 0;
};
