#include "audio_chunk.h"

#include <QtEndian>

QByteArray AudioChunk::toBytes() const
{
    QByteArray bytes(samples.size() * qsizetype(sizeof(qint16)), Qt::Uninitialized);
    // An empty chunk has no buffer, and the copy must not be given a null one.
    if (!samples.isEmpty())
        qToLittleEndian<qint16>(samples.constData(), samples.size(), bytes.data());
    return bytes;
}

QString AudioChunk::toString() const
{
    return QStringLiteral("AudioChunk(index: %1, start: %2ms, end: %3ms, samples: %4%5)")
        .arg(index)
        .arg(startTime.count())
        .arg(endTime.count())
        .arg(samples.size())
        .arg(isLast ? QStringLiteral(", isLast") : QString());
}
