#pragma once

#include "core/audio/audio_file_service.h"
#include "platform/channels/contracts/audio_file_channel.h"
#include "platform/channels/method_channel.h"

#include <QStringList>

// AudioFileService: WAV files are parsed and converted here, on short-lived
// background workers; MP3 and FLAC are decoded by the host over its
// audio-file channel (see AudioFileChannel) and arrive already in the target
// format.
class AudioFileServiceMacOS : public AudioFileService {
public:
    static constexpr auto channelName = AudioFileChannel::name;
    static inline const QStringList supportedFormats{QStringLiteral("wav"), QStringLiteral("mp3"),
                                                     QStringLiteral("flac")};

    explicit AudioFileServiceMacOS(ChannelMessenger &messenger);

    QCoro::Task<AudioFileResult> loadAudioFileUnlimited(QString path) override;
    void dispose() override {}

    // Root mean square of PCM16 samples on the scale 0..1; 0 for no samples.
    static double rms(const QByteArray &pcm);

private:
    QCoro::Task<AudioFileResult> _load(QString path, QString extension);
    QCoro::Task<AudioFileResult> _loadWav(QString path);
    QCoro::Task<AudioFileResult> _decodeOnHost(QString path, QString extension);
    static void _checkEnergy(const QString &path, const QByteArray &pcm);

    MethodChannel m_channel;
};
