#pragma once

#include "core/audio/audio_recorder.h"
#include "platform/channels/contracts/audio_channel.h"
#include "platform/channels/method_channel.h"

#include <memory>

// AudioRecorder over the host's audio channel (see AudioChannel). The host
// captures; frames and levels come back as calls from the host.
class AudioRecorderMacOS : public AudioRecorder {
    Q_OBJECT

public:
    static constexpr auto channelName = AudioChannel::name;

    // Installs the handler for the host's calls at once.
    explicit AudioRecorderMacOS(ChannelMessenger &messenger, QObject *parent = nullptr);
    ~AudioRecorderMacOS() override;

    QCoro::Task<> start(AudioProcessingSettings settings) override;
    QCoro::Task<QByteArray> stop() override;
    QCoro::Task<QString> checkMicrophonePermission() override;
    QCoro::Task<bool> requestMicrophonePermission() override;
    bool isRecording() const override { return m_recording; }
    QCoro::Task<> dispose() override;

    // Throws AudioRecorderException when the bytes are not at least 0.1 s of PCM16.
    static void validateAudioFormat(const QByteArray &bytes);

private:
    QCoro::Task<QVariant> _handle(MethodCall call);

    MethodChannel m_channel;
    bool m_recording = false;
    bool m_disposed = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
