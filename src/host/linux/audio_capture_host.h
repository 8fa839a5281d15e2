#pragma once

#include "host/linux/host_channel.h"

#include <QObject>
#include <QTimer>

#include <chrono>

#include <memory>

class PulseCapture;

// The host's side of the audio channel (see AudioChannel): captures 16 kHz
// mono PCM16 from the sound server's microphone, sends every chunk and a
// level to the application as it arrives, and hands over the whole recording
// when asked to stop. It records from the microphone the application names by
// id, or from the default one when none is named or the named one has gone.
// Linux has no microphone permission: a microphone that exists counts as
// "authorized", none as "noMicrophone". The server and its devices are looked
// up at every start, so that one plugged in (or a server started) later is
// used; a microphone lost mid-capture is reported with "onRecordingError" and
// the capture ends, ready for the next start.
//
// No word is lost at either end: a press that may start a dictation arms the
// capture, which opens the microphone at once (the one the last start named)
// and keeps what it hears until the start arrives (the application's start
// takes a moment: the file, the settings); a stop keeps recording for `tail`
// before the microphone closes. The microphone is open only from the press to
// the end of the dictation.
class AudioCaptureHost : public HostChannel {
    Q_OBJECT

public:
    explicit AudioCaptureHost(QObject *parent = nullptr);
    ~AudioCaptureHost() override;

    bool isCapturing() const { return m_capture != nullptr; }
    bool isArmed() const { return m_armed != nullptr; }

    // How long after its press an armed capture waits for the start.
    static constexpr std::chrono::milliseconds armedFor{4000};
    // What a stop still records.
    static constexpr std::chrono::milliseconds tail{250};

    // A dictation may start: the microphone opens now and what it hears is
    // kept for the start. Does nothing while a capture runs (that press stops
    // it) or is already armed.
    void arm();

    // Gain for quiet input: louder by up to four times, never clipping what
    // has been heard so far. Applied in place to 16-bit samples.
    static void raiseQuietInput(QByteArray &pcm, int &loudestSoFar);
    // Root mean square of the samples, 0 (silence) to 1 (full scale).
    static double level(const QByteArray &pcm);

protected:
    QCoro::Task<QVariant> handleCall(MethodCall call) override;

private:
    QVariant _handle(const MethodCall &call);
    QVariant _start(const MethodCall &call);
    QVariant _stop();
    void _take(const QByteArray &chunk);
    void _onLost(const QString &reason);
    void _release();
    void _disarm();
    static QVariant _listInputDevices();

    std::unique_ptr<PulseCapture> m_capture;
    // Opened by a press, before the start: its audio waits in m_armedAudio.
    std::unique_ptr<PulseCapture> m_armed;
    QByteArray m_armedAudio;
    QByteArray m_armedSource;
    // The input the last start named (empty: the default), which a press opens.
    QByteArray m_lastDeviceId;
    QTimer m_armTimeout;
    QByteArray m_recording;
    QByteArray m_pendingByte; // half a sample left from the last chunk
    bool m_raiseQuietInput = false;
    int m_loudestSoFar = 0;
};
