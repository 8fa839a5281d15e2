/*
 * Reads and repairs the fixed 44-byte WAV header. ownEmptyHeader builds, once, the recorder's
 * header with both sizes zero. isOwnLayout and isOrphaned compare against it. duration divides the
 * audio bytes by the header's byte rate. withSizesFor writes the two sizes from the file's length.
 */
#include "wav_header_check.h"

#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace WavHeaderCheck {

namespace {

constexpr int riffSizeOffset = 4;
constexpr int sampleRateOffset = 24;
constexpr int byteRateOffset = 28;
constexpr int dataSizeOffset = 40;
// The RIFF size counts everything after its own field: 36 header bytes + data.
constexpr qint64 riffOverhead = 36;
// The largest even data size whose RIFF size (data + 36) still fits in 32 bits: 4294967295 - 36 =
// 4294967259, rounded down to 4294967258.
constexpr qint64 maxDataBytes = (std::numeric_limits<quint32>::max() - riffOverhead) & ~qint64(1);

// The header the recorder writes first, both sizes still zero.
const QByteArray &ownEmptyHeader()
{
    static const QByteArray header = [] {
        QByteArray bytes(headerBytes, '\0');
        char *p = bytes.data();
        memcpy(p, "RIFF", 4);
        memcpy(p + 8, "WAVEfmt ", 8);
        qToLittleEndian<quint32>(16, p + 16); // the fmt chunk's size
        qToLittleEndian<quint16>(1, p + 20);  // PCM
        qToLittleEndian<quint16>(1, p + 22);  // mono
        qToLittleEndian<quint32>(16000, p + sampleRateOffset);
        // 32000 bytes per second = 16000 samples × 2 bytes, matching the block align and the 16
        // bits below.
        qToLittleEndian<quint32>(32000, p + byteRateOffset);
        qToLittleEndian<quint16>(2, p + 32);  // block align
        qToLittleEndian<quint16>(16, p + 34); // bits per sample
        memcpy(p + 36, "data", 4);
        return bytes;
    }();
    return header;
}

bool isRiff(const QByteArray &header)
{
    // The size check comes first, so field never reads past the 44 bytes.
    return header.size() >= headerBytes && header.startsWith("RIFF");
}

quint32 field(const QByteArray &header, int offset)
{
    return qFromLittleEndian<quint32>(header.constData() + offset);
}

} // namespace

std::optional<std::chrono::milliseconds> duration(const QByteArray &header, qint64 fileSize)
{
    if (!isRiff(header) || field(header, sampleRateOffset) == 0)
        return std::nullopt;
    const quint32 byteRate = field(header, byteRateOffset);
    if (byteRate == 0 || fileSize <= headerBytes)
        return std::nullopt;
    // A file of 32044 bytes at 32000 bytes per second gives 32000 / 32000 = 1.0 s, returned as
    // 1000 ms.
    const double seconds = double(fileSize - headerBytes) / double(byteRate);
    return std::chrono::milliseconds(std::llround(seconds * 1000.0));
}

bool isOwnLayout(const QByteArray &header)
{
    const QByteArray &own = ownEmptyHeader();
    // Compares bytes 0–3 and 8–39: the RIFF size at 4–7 and the data size at 40–43 are left out.
    return header.size() >= headerBytes && header.first(riffSizeOffset) == own.first(riffSizeOffset) &&
           header.sliced(riffSizeOffset + 4, dataSizeOffset - riffSizeOffset - 4) ==
               own.sliced(riffSizeOffset + 4, dataSizeOffset - riffSizeOffset - 4);
}

bool isOrphaned(const QByteArray &header)
{
    // A short header counts when it is a prefix of the empty one, an empty file included. Since
    // that prefix has zero RIFF-size bytes, a short file with any size already written is not
    // counted.
    if (header.size() < headerBytes)
        return ownEmptyHeader().startsWith(header);
    if (!isOwnLayout(header))
        return false;
    return field(header, riffSizeOffset) == 0 || field(header, dataSizeOffset) == 0;
}

QByteArray withSizesFor(const QByteArray &header, qint64 fileSize)
{
    QByteArray repaired = header.left(headerBytes);
    // A torn last sample is not counted.
    const qint64 dataBytes = qMin((fileSize - headerBytes) & ~qint64(1), maxDataBytes);
    qToLittleEndian<quint32>(quint32(dataBytes + riffOverhead), repaired.data() + riffSizeOffset);
    qToLittleEndian<quint32>(quint32(dataBytes), repaired.data() + dataSizeOffset);
    return repaired;
}

} // namespace WavHeaderCheck
