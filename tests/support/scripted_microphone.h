#pragma once

// A microphone that plays frames from a script, and a voice detector that
// does nothing: the recording holder over them records what the test says.

#include "core/audio/audio_recorder.h"
#include "core/vad/voice_activity_detector.h"

#include <QtEndian>

class ScriptedMicrophone : public AudioRecorder {
public:
    QString permission = QStringLiteral("authorized");
    bool grantOnRequest = false;
    QByteArray lastFrames; // delivered while stopping, before the answer
    int stops = 0;
    bool recording = false;
    QByteArray captured;

    void deliver(const QByteArray &frame)
    {
        captured += frame;
        emit audioFrame(frame);
    }
    // The device goes away mid-capture, as the host reports it.
    void lose()
    {
        recording = false;
        emit captureLost(QStringLiteral("The microphone went away"));
    }
    QCoro::Task<> start(AudioProcessingSettings) override
    {
        if (recording)
            throw AudioRecorderException(QStringLiteral("Already recording"));
        recording = true;
        co_return;
    }
    QCoro::Task<QByteArray> stop() override
    {
        if (!recording)
            throw AudioRecorderException(QStringLiteral("Not currently recording"));
        ++stops;
        recording = false;
        if (!lastFrames.isEmpty())
            deliver(lastFrames);
        if (captured.size() < 3200)
            throw AudioRecorderException(QStringLiteral("Unexpected error stopping recording"),
                                         QStringLiteral("Audio too short"));
        co_return captured;
    }
    // A copy: g++ 12 moves a member named in co_return out of the object.
    QCoro::Task<QString> checkMicrophonePermission() override { co_return QString(permission); }
    QCoro::Task<bool> requestMicrophonePermission() override { co_return grantOnRequest; }
    bool isRecording() const override { return recording; }
    QCoro::Task<> dispose() override { co_return; }
};

class NoDetector : public VoiceActivityDetector {
public:
    void reset() override {}
    void dispose() override {}
};

// `samples` of a loud, non-repeating signal, as the microphone delivers it.
inline QByteArray testSpeech(int samples)
{
    QByteArray pcm(samples * 2, '\0');
    for (int i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(qint16((i * 37) % 16000 - 8000), pcm.data() + 2 * i);
    return pcm;
}
