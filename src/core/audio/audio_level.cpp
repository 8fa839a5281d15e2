/*
 * Measures the peak sample of PCM as a fraction of full scale; hasSignal is that peak compared
 * with the noise floor.
 */
#include "audio_level.h"

#include <QtEndian>

#include <algorithm>
#include <cstdlib>

double AudioLevel::peak(const QByteArray &pcm)
{
    const auto *bytes = reinterpret_cast<const uchar *>(pcm.constData());
    int largest = 0;
    // i + 1 < size stops before a trailing odd byte.
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
        largest = std::max(largest, std::abs(int(qFromLittleEndian<qint16>(bytes + i))));
    // -32768 gives 32768/32767, so the result is capped at 1.0.
    return std::min(1.0, largest / 32767.0);
}

bool AudioLevel::hasSignal(const QByteArray &pcm)
{
    return peak(pcm) > noiseFloor;
}
