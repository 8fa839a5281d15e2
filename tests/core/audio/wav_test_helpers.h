#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <optional>

// Reading back what the WAV writer put on disk, and the sample pattern the
// tests and the writer child process append.
namespace WavTest {

struct Header {
    QByteArray riff, wave, fmt, data;
    quint32 riffSize = 0;
    quint32 fmtSize = 0;
    quint16 audioFormat = 0;
    quint16 channels = 0;
    quint32 sampleRate = 0;
    quint32 byteRate = 0;
    quint16 blockAlign = 0;
    quint16 bitsPerSample = 0;
    quint32 dataSize = 0;
};

inline Header parseHeader(const QByteArray &bytes)
{
    Header h;
    if (bytes.size() < 44)
        return h;
    const char *p = bytes.constData();
    h.riff = bytes.mid(0, 4);
    h.riffSize = qFromLittleEndian<quint32>(p + 4);
    h.wave = bytes.mid(8, 4);
    h.fmt = bytes.mid(12, 4);
    h.fmtSize = qFromLittleEndian<quint32>(p + 16);
    h.audioFormat = qFromLittleEndian<quint16>(p + 20);
    h.channels = qFromLittleEndian<quint16>(p + 22);
    h.sampleRate = qFromLittleEndian<quint32>(p + 24);
    h.byteRate = qFromLittleEndian<quint32>(p + 28);
    h.blockAlign = qFromLittleEndian<quint16>(p + 32);
    h.bitsPerSample = qFromLittleEndian<quint16>(p + 34);
    h.data = bytes.mid(36, 4);
    h.dataSize = qFromLittleEndian<quint32>(p + 40);
    return h;
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Samples numbered from the start of the recording, so that any run of
// bytes can be checked against its place in the stream.
inline qint16 patternSample(qint64 index)
{
    return static_cast<qint16>((index * 7919 + 13) & 0xffff);
}

inline QByteArray pattern(qint64 firstByte, qint64 byteCount)
{
    QByteArray bytes(byteCount, Qt::Uninitialized);
    for (qint64 i = 0; i < byteCount; i += 2) {
        char sample[2];
        qToLittleEndian<qint16>(patternSample((firstByte + i) / 2), sample);
        bytes[i] = sample[0];
        if (i + 1 < byteCount)
            bytes[i + 1] = sample[1];
    }
    return bytes;
}

} // namespace WavTest
