#pragma once

#include "host/linux/host_channel.h"

#include <QObject>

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
class AudioCaptureHost : public HostChannel {
    Q_OBJECT

public:
    explicit AudioCaptureHost(QObject *parent = nullptr);
    ~AudioCaptureHost() override;

    bool isCapturing() const { return m_capture != nullptr; }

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
    static QVariant _listInputDevices();

    std::unique_ptr<PulseCapture> m_capture;
    QByteArray m_recording;
    QByteArray m_pendingByte; // half a sample left from the last chunk
    bool m_raiseQuietInput = false;
    int m_loudestSoFar = 0;
};
