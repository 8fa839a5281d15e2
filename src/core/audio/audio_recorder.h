#pragma once

#include "features/settings/models/settings_state.h"
#include "shared/utils/app_exception.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>

// The audio format of the whole application: 16 kHz, mono, signed 16-bit
// little-endian PCM ("pcm16"); one second is 32000 bytes.
namespace AudioFormat {
inline constexpr int sampleRate = 16000;
inline constexpr int channels = 1;
inline constexpr int bytesPerSample = 2;
} // namespace AudioFormat

// The permission words the application tells apart.
namespace MicrophonePermission {
inline constexpr char authorized[] = "authorized";
// There is no microphone to record from (none connected, no sound server):
// nothing to grant, and nothing to ask for.
inline constexpr char noMicrophone[] = "noMicrophone";
} // namespace MicrophonePermission

// What the user is told when there is no microphone.
inline constexpr char noMicrophoneMessage[] =
    "No microphone available. Please connect a microphone and try again.";

// "AudioRecorderException: <message> (caused by: <cause>)".
class AudioRecorderException : public AppException {
public:
    using AppException::AppException;
    QString typeName() const override { return QStringLiteral("AudioRecorderException"); }
};

// The application's only access to live audio. Frames and levels are
// broadcast as signals: a receiver gets what arrives after it connected.
class AudioRecorder : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QCoro::Task<> start(AudioProcessingSettings settings) = 0;
    // The whole recording since start.
    virtual QCoro::Task<QByteArray> stop() = 0;
    virtual QCoro::Task<QString> checkMicrophonePermission() = 0;
    virtual QCoro::Task<bool> requestMicrophonePermission() = 0;
    virtual bool isRecording() const = 0;
    virtual QCoro::Task<> dispose() = 0;

signals:
    void volumeChanged(double level);
    void audioFrame(const QByteArray &frame);
    // The capture ended by itself (the input device went away, the sound
    // server stopped): no more frames come, and the recorder is no longer
    // recording. The frames already sent are all there is.
    void captureLost(const QString &reason);
};
