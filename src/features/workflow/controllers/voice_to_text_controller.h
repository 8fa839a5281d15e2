#pragma once

#include "core/hotkey/hotkey_manager.h"
#include "core/output/text_output_service.h"
#include "core/output/transcription_file_service.h"
#include "core/window/floating_indicator.h"
#include "features/recording/providers/recording_notifier.h"
#include "features/settings/models/settings_state.h"
#include "features/transcription/providers/transcription_notifier.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

// The dictation workflow: the global hotkey toggles a dictation; the floating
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
    };
    struct Callbacks {
        std::function<void()> onNoSpeechDetected;
        std::function<void(const QString &savedPath, const std::optional<QString> &recordingPath)>
            onTranscriptionSaved;
    };

    VoiceToTextController(Collaborators collaborators, AutoSaveMode autoSaveMode, Callbacks callbacks);
    ~VoiceToTextController();

    QCoro::Task<> initialize();
    QCoro::Task<> startRecording();
    QCoro::Task<> stopRecording();
    QCoro::Task<bool> changeHotkey(QString hotkey);
    QCoro::Task<> dispose();

    bool isInitialized() const { return m_initialized; }
    bool isHotkeyRegistered() const { return m_hotkeyRegistered; }
    bool isDictationActive() const { return m_dictationActive; }

private:
    QCoro::Task<bool> _register(QString hotkey);
    void _onHotkeyPressed();
    QCoro::Task<> _handlePress();
    QCoro::Task<> _start();
    // Logs the failure and ends the dictation this controller believed active.
    QCoro::Task<> _abandon(QString context, std::exception_ptr failure);
    QCoro::Task<> _stopAndTranscribe();
    QCoro::Task<> _finishCutShortDictation();
    QCoro::Task<std::optional<QString>> _save(QString text);
    QCoro::Task<> _handleNoSpeech();
    QCoro::Task<> _showIndicator();
    QCoro::Task<> _hideIndicator();
    void _onRecordingState(const RecordingState &state);
    void _onTranscriptionState(const TranscriptionState &state);
    void _unsubscribe();

    Collaborators m_;
    AutoSaveMode m_autoSaveMode;
    Callbacks m_callbacks;
    bool m_initialized = false;
    bool m_hotkeyRegistered = false;
    bool m_dictationActive = false;
    int m_recordingListener = 0;
    int m_transcriptionListener = 0;
};
