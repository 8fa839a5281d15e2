#pragma once

#include "host/linux/host_channel.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QObject>
#include <QPointer>

#include <memory>

// The host's side of the audio channel (see AudioChannel): captures 16 kHz
// mono PCM16 from the sound server's default input with Qt Multimedia, sends
// every chunk and a level to the application as it arrives, and hands over
// the whole recording when asked to stop. It records from the input the
// application names by id, or from the default input when none is named or the
// named one has gone. Linux has no microphone permission: an input
// device that exists counts as "authorized".
class AudioCaptureHost : public HostChannel {
    Q_OBJECT

public:
    explicit AudioCaptureHost(QObject *parent = nullptr);
    ~AudioCaptureHost() override;

    bool isCapturing() const { return m_source != nullptr; }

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
    void _release();
    // The input named by `id` when it is present, else the server's default.
    static QAudioDevice _inputDevice(const QString &id = QString());
    static QVariant _listInputDevices();

    std::unique_ptr<QAudioSource> m_source;
    QPointer<QIODevice> m_stream;
    QByteArray m_recording;
    QByteArray m_pendingByte; // half a sample left from the last chunk
    bool m_raiseQuietInput = false;
    int m_loudestSoFar = 0;
};
