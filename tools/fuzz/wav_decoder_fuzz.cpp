// libFuzzer target for the WAV reader: any bytes must give either samples or
// an invalid-file error, never a crash, an endless loop or a read out of
// bounds. Conversion runs too whenever parsing succeeds, on small inputs.

#include "core/audio/wav_decoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const WavDecoder::ParsedWav parsed = WavDecoder::parseWav(bytes);
    if (!parsed.error && parsed.samples.size() <= (1 << 16) && parsed.sampleRate <= 384000)
        WavDecoder::convertToTarget(parsed.samples, parsed.sampleRate, parsed.channels, parsed.bitsPerSample,
                                    parsed.isFloat);
    return 0;
}
