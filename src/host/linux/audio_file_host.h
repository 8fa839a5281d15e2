#pragma once

#include "host/linux/host_channel.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

// The host's side of the audio-file channel (see AudioFileChannel): decodes
// any file libsndfile reads (MP3, FLAC, OGG, WAV, ...) on a worker
// thread and answers with mono signed 16-bit little-endian PCM at the asked
// rate, plus the file's own rate and channel count.
class AudioFileHost : public HostChannel {
    Q_OBJECT

public:
    // What a decode produced; `code` is empty on success. Workers hand this
    // back instead of throwing across the thread boundary.
    struct Decoded {
        QString code;
        QString message;
        QByteArray pcm;
        int originalSampleRate = 0;
        int originalChannels = 0;
    };

    explicit AudioFileHost(QObject *parent = nullptr);
    ~AudioFileHost() override;

    // Blocking; runs on the worker.
    static Decoded decode(const QString &path, int targetSampleRate);

protected:
    QCoro::Task<QVariant> handleCall(MethodCall call) override;

private:
};
