#pragma once

#include "features/recording/models/recording_state.h"
#include "features/transcription/models/transcription_state.h"
#include "shared/registry/registry.h"

#include <QObject>

class AppEntry;
class ControlBusService;
class VoiceToTextController;

// Connects the session-bus control service to the running application: its
// verbs drive the same dictation controller as the hotkey, Activate shows the
// main window, and the dictation's status goes out as StateChanged. Until the
// main window's application has started, the verbs are ignored and the
// status is idle.
class ExternalControl : public QObject {
    Q_OBJECT

public:
    ExternalControl(AppEntry &entry, ControlBusService &service, QObject *parent = nullptr);
    ~ExternalControl() override;

    // "recording" while the microphone records; "processing" from a
    // dictation's stop until the last one's text has landed, and while a
    // file is transcribed; "idle" otherwise.
    static QString statusWord(RecordingStatus recording, TranscriptionStatus transcription,
                              bool dictationTextOnItsWay, bool fileBusy);

private:
    void _attach();
    void _publish();
    QString _status() const;
    // Null before the application has started.
    std::shared_ptr<VoiceToTextController> _controller() const;
    // Runs `verb` on the controller when there is one.
    void _drive(const char *name, QCoro::Task<> (VoiceToTextController::*verb)());

    AppEntry &m_entry;
    ControlBusService &m_service;
    ListenerHandle m_recording;
    ListenerHandle m_transcription;
    ListenerHandle m_delivering;
    ListenerHandle m_upload;
};
