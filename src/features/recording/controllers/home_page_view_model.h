#pragma once

#include "features/recording/controllers/upload_view_model.h"
#include "features/recording/models/home_page_rules.h"
#include "features/recording/models/level_history.h"
#include "features/recording/models/recording_state.h"
#include "features/transcription/models/transcription_state.h"
#include "shared/registry/registry.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>

// The main window's home page as QML shows it: the waveform box, the last
// transcript, the control bar, the error banner and the info message, all
// derived from published state; its buttons act through the recording
// actions, the recorder's permission request and the window manager.
class HomePageViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application for its window")
    // Statuses share value names: QML names them with their enum.
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
    Q_PROPERTY(RecordingStatus recordingStatus READ recordingStatus NOTIFY recordingChanged)
    // Levels change many times a second: they have signals of their own, so
    // that only the painters follow them and the page's layout stays put.
    Q_PROPERTY(qreal volumeLevel READ volumeLevel NOTIFY levelsChanged)
    Q_PROPERTY(QList<qreal> audioSamples READ audioSamples NOTIFY levelsChanged)
    Q_PROPERTY(QList<qreal> levelHistory READ levelHistory NOTIFY levelHistoryChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

    Q_PROPERTY(TranscriptionStatus transcriptionStatus READ transcriptionStatus NOTIFY transcriptionChanged)
    Q_PROPERTY(QString transcribedText READ transcribedText NOTIFY transcriptionChanged)

    Q_PROPERTY(WaveformContent waveformContent READ waveformContent NOTIFY layoutChanged)
    Q_PROPERTY(qreal waveformHeight READ waveformHeight NOTIFY layoutChanged)
    Q_PROPERTY(bool expanded READ expanded NOTIFY layoutChanged)
    // The height the page may take; the window sets it as it resizes.
    Q_PROPERTY(qreal availableHeight READ availableHeight WRITE setAvailableHeight NOTIFY layoutChanged)
    Q_PROPERTY(bool expandedLayout READ expandedLayout NOTIFY layoutChanged)

    Q_PROPERTY(PrimaryAction primaryAction READ primaryAction NOTIFY controlsChanged)
    // Shown only while registered: a refused hotkey never looks as if it worked.
    Q_PROPERTY(QString hotkey READ hotkey NOTIFY controlsChanged)
    // Why the hotkey does not work, or empty.
    Q_PROPERTY(QString hotkeyProblem READ hotkeyProblem NOTIFY controlsChanged)
    // Which hotkey replaced the refused default, to tell once.
    Q_PROPERTY(QString hotkeyNotice READ hotkeyNotice NOTIFY controlsChanged)
    Q_PROPERTY(bool settingsEnabled READ settingsEnabled NOTIFY controlsChanged)
    Q_PROPERTY(QString settingsTooltip READ settingsTooltip NOTIFY controlsChanged)
    Q_PROPERTY(QString expandTooltip READ expandTooltip NOTIFY controlsChanged)
    Q_PROPERTY(bool showsUploadProgress READ showsUploadProgress NOTIFY controlsChanged)
    // Whether a file transcription is running: Start and Settings wait for it.
    // The upload model feeds it.
    Q_PROPERTY(bool uploadBusy READ uploadBusy WRITE setUploadBusy NOTIFY controlsChanged)
    // The drop zone, the upload progress row and the upload's error.
    Q_PROPERTY(UploadViewModel *upload READ upload CONSTANT)

public:
    // The published statuses and the rules' answers, as QML compares them.
    enum class RecordingStatus { Idle, Recording, Processing, Completed, Error };
    Q_ENUM(RecordingStatus)
    enum class TranscriptionStatus { Idle, Recording, Transcribing, Completed, Error };
    Q_ENUM(TranscriptionStatus)
    enum class WaveformContent { Oscilloscope, LevelHistory, TranscriptArea, TranscriptLine, Transcribing };
    Q_ENUM(WaveformContent)
    enum class PrimaryAction { None, GrantMicrophone, Start, Stop };
    Q_ENUM(PrimaryAction)

    // Start and stop a dictation. Left empty, they go to the voice-to-text
    // controller, which the page then keeps built (and with it the global
    // hotkey); tests give their own.
    struct RecordingActions {
        std::function<QCoro::Task<>()> startRecording;
        std::function<QCoro::Task<>()> stopRecording;
    };

    HomePageViewModel(Registry &registry, RecordingActions actions, QObject *parent = nullptr);
    ~HomePageViewModel() override;

    RecordingStatus recordingStatus() const;
    qreal volumeLevel() const { return m_recording.volumeLevel; }
    QList<qreal> audioSamples() const { return m_recording.audioSamples.value_or(QList<double>()); }
    QList<qreal> levelHistory() const { return m_history.entries(); }
    // The recording's error, and below it a finished transcript's own
    // (it could not be saved).
    QString errorMessage() const;

    TranscriptionStatus transcriptionStatus() const;
    QString transcribedText() const { return m_transcription.transcribedText.value_or(QString()); }

    WaveformContent waveformContent() const;
    qreal waveformHeight() const;
    bool expanded() const { return m_expanded; }
    qreal availableHeight() const { return m_availableHeight; }
    void setAvailableHeight(qreal height);
    bool expandedLayout() const;

    PrimaryAction primaryAction() const;
    QString hotkey() const { return m_hotkey; }
    QString hotkeyProblem() const { return m_hotkeyProblem; }
    QString hotkeyNotice() const { return m_hotkeyNotice; }
    Q_INVOKABLE void dismissHotkeyNotice();
    bool settingsEnabled() const { return _controlBar().settingsEnabled; }
    QString settingsTooltip() const { return _controlBar().settingsTooltip; }
    QString expandTooltip() const { return _controlBar().expandTooltip; }
    bool showsUploadProgress() const { return _controlBar().showsUploadProgress; }
    bool uploadBusy() const { return m_uploadBusy; }
    void setUploadBusy(bool busy);
    UploadViewModel *upload() const { return m_upload; }

    // Asks the recorder for the microphone, then asks the permission again.
    Q_INVOKABLE void grantMicrophone();
    Q_INVOKABLE void startRecording();
    Q_INVOKABLE void stopRecording();
    Q_INVOKABLE void openSettings();
    // The settings window, on the page with the hotkey.
    Q_INVOKABLE void openHotkeySettings();
    Q_INVOKABLE void toggleExpanded();
    Q_INVOKABLE void copyToClipboard(const QString &text);

    // Ends when the permission has been asked again.
    QCoro::Task<> requestMicrophonePermission();

signals:
    // No settings window can be opened: the settings show inside this window.
    void settingsPanelRequested();
    // The recording's status or error message.
    void recordingChanged();
    void errorMessageChanged();
    // The live level or the oscilloscope samples.
    void levelsChanged();
    void levelHistoryChanged();
    // The transcription's status or text.
    void transcriptionChanged();
    void layoutChanged();
    void controlsChanged();
    // The recording state has a new message for the user ("Permission granted").
    void infoMessageShown(const QString &message);

private:
    void _onRecording(const std::optional<RecordingState> &previous, const RecordingState &state);
    void _onTranscription(const TranscriptionState &state);
    HomePageRules::WaveformInputs _waveformInputs() const;
    HomePageRules::ControlBar _controlBar() const;
    void _run(const char *what, const std::function<QCoro::Task<>()> &action);
    void _useVoiceToTextController();

    Registry &m_registry;
    RecordingActions m_actions;
    RecordingState m_recording;
    TranscriptionState m_transcription;
    LevelHistory m_history;
    std::optional<bool> m_microphoneGranted;
    bool m_microphoneMissing = false;
    QString m_hotkey;
    QString m_hotkeyProblem;
    QString m_hotkeyNotice;
    bool m_expanded = false;
    bool m_uploadBusy = false;
    qreal m_availableHeight = 0;
    UploadViewModel *m_upload = nullptr;
    ListenerHandle m_recordingSubscription;
    ListenerHandle m_transcriptionSubscription;
    ListenerHandle m_controllerSubscription;
    ListenerHandle m_permissionSubscription;
    ListenerHandle m_hotkeySubscription;
    ListenerHandle m_hotkeyNoticeSubscription;
    ListenerHandle m_expandedSubscription;
};
