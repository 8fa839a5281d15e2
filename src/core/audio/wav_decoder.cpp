#include "wav_decoder.h"

#include <QtEndian>

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace WavDecoder {

namespace {

constexpr int targetRate = 16000;

} // namespace

ParsedWav invalid(const QString &message)
{
    ParsedWav parsed;
    parsed.error = WorkerError{AudioFileErrorType::invalidFile, message};
    return parsed;
}

quint32 readU32(const char *at)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(at));
}

quint16 readU16(const char *at)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(at));
}

// RIFF walk. Every size is checked against the bytes actually present, in
// 64-bit arithmetic, so a hostile header can neither overflow an offset nor
// make a later step read past the buffer or divide by zero.
ParsedWav parseWav(QByteArray bytes)
{
    const qint64 length = bytes.size();
    const char *data = bytes.constData();
    if (length < 44)
        return invalid(QStringLiteral("Invalid WAV file: too small"));
    if (bytes.first(4) != "RIFF")
        return invalid(QStringLiteral("Invalid WAV file: missing RIFF header"));
    if (bytes.sliced(8, 4) != "WAVE")
        return invalid(QStringLiteral("Invalid WAV file: missing WAVE format"));

    ParsedWav parsed;
    bool haveFormat = false;
    bool haveData = false;
    qint64 dataBody = 0;
    qint64 dataSize = 0;
    qint64 offset = 12;
    while (offset < length - 8) {
        const QByteArray id = bytes.sliced(offset, 4);
        const qint64 size = readU32(data + offset + 4);
        const qint64 body = offset + 8;
        if (size > length - body)
            return invalid(QStringLiteral("Invalid WAV file: chunk \"%1\" runs past the end of the file")
                               .arg(QString::fromLatin1(id.toPercentEncoding(" "))));
        if (id == "fmt ") {
            if (size < 16)
                return invalid(QStringLiteral("Invalid WAV file: format chunk too small"));
            const int format = readU16(data + body);
            if (format != 1 && format != 3) {
                parsed.error = WorkerError{AudioFileErrorType::unsupportedFormat,
                                           QStringLiteral("Unsupported WAV format: only PCM and IEEE float "
                                                          "are supported (format: %1)")
                                               .arg(format)};
                return parsed;
            }
            parsed.channels = readU16(data + body + 2);
            parsed.sampleRate = static_cast<int>(std::min<quint32>(readU32(data + body + 4), INT_MAX));
            parsed.bitsPerSample = readU16(data + body + 14);
            parsed.isFloat = format == 3;
            haveFormat = true;
        } else if (id == "data") {
            dataBody = body;
            dataSize = size;
            haveData = true;
        }
        offset = body + size + (size & 1);
    }
    if (!haveFormat)
        return invalid(QStringLiteral("Invalid WAV file: missing format chunk"));
    if (!haveData)
        return invalid(QStringLiteral("Invalid WAV file: missing data chunk"));
    if (parsed.channels == 0)
        return invalid(QStringLiteral("Invalid WAV file: channel count is 0"));
    if (parsed.sampleRate == 0)
        return invalid(QStringLiteral("Invalid WAV file: sample rate is 0"));
    // Whole bytes from 8 to 64 bits; anything else cannot be a sample width.
    if (parsed.bitsPerSample == 0 || parsed.bitsPerSample % 8 != 0 || parsed.bitsPerSample > 64)
        return invalid(QStringLiteral("Invalid WAV file: bits per sample %1").arg(parsed.bitsPerSample));
    // Cut in place: a file handed over whole is not copied a second time.
    bytes.truncate(dataBody + dataSize);
    bytes.remove(0, dataBody);
    parsed.samples = std::move(bytes);
    return parsed;
}

// Averages the channels of each frame straight from the file's bytes, so a
// long file is never held as a whole in a wider intermediate format.
template <typename Read>
std::vector<qint16> mixDown(qsizetype count, int channels, Read read)
{
    std::vector<qint16> mono;
    mono.reserve(size_t(count / channels + 1));
    for (qsizetype frame = 0; frame < count; frame += channels) {
        qint64 sum = 0;
        const qsizetype end = std::min(count, frame + channels);
        for (qsizetype i = frame; i < end; ++i)
            sum += read(i);
        // An incomplete last frame is still divided by the full channel count.
        mono.push_back(static_cast<qint16>(std::clamp<qint64>(sum / channels, -32768, 32767)));
    }
    return mono;
}

// Every sample on the 16-bit scale, channels averaged.
std::optional<WorkerError> decodeMono(const QByteArray &bytes, int bits, bool isFloat, int channels,
                                      std::vector<qint16> &mono)
{
    const qsizetype width = bits / 8;
    const qsizetype count = bytes.size() / width; // a partial trailing sample is ignored
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const auto real = [](double value) {
        if (std::isnan(value))
            value = 0.0;
        return static_cast<qint32>(std::lround(std::clamp(value, -1.0, 1.0) * 32767.0));
    };
    if (isFloat) {
        if (bits == 32)
            mono = mixDown(count, channels,
                           [&](qsizetype i) { return real(qFromLittleEndian<float>(p + i * 4)); });
        else if (bits == 64)
            mono = mixDown(count, channels,
                           [&](qsizetype i) { return real(qFromLittleEndian<double>(p + i * 8)); });
        else
            return WorkerError{AudioFileErrorType::unsupportedFormat,
                               QStringLiteral("Unsupported float bit depth: %1").arg(bits)};
        return std::nullopt;
    }
    switch (bits) {
    case 8:
        mono = mixDown(count, channels, [&](qsizetype i) { return (qint32(p[i]) - 128) * 256; });
        break;
    case 16:
        mono = mixDown(count, channels,
                       [&](qsizetype i) { return qint32(qFromLittleEndian<qint16>(p + i * 2)); });
        break;
    case 24:
        mono = mixDown(count, channels, [&](qsizetype i) {
            const uchar *s = p + i * 3;
            const qint32 raw = qint32(quint32(s[0]) << 8 | quint32(s[1]) << 16 | quint32(s[2]) << 24);
            return raw >> 16; // sign-extended 24-bit value, then >> 8
        });
        break;
    case 32:
        mono =
            mixDown(count, channels, [&](qsizetype i) { return qFromLittleEndian<qint32>(p + i * 4) >> 16; });
        break;
    default:
        return WorkerError{AudioFileErrorType::unsupportedFormat,
                           QStringLiteral("Unsupported bit depth: %1").arg(bits)};
    }
    return std::nullopt;
}

// libsoxr, cut or padded to floor(n / (rate / 16000)) samples so the length
// is predictable from the input alone.
std::optional<WorkerError> resample(std::vector<qint16> &samples, int rate)
{
    if (rate == targetRate || samples.empty())
        return std::nullopt;
    const double ratio = double(rate) / targetRate;
    const size_t wanted = static_cast<size_t>(std::floor(double(samples.size()) / ratio));
    std::vector<qint16> out(wanted + 64);
    soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    io.flags |= SOXR_NO_DITHER; // the same input gives the same bytes
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    soxr_t resampler = soxr_create(rate, targetRate, 1, &error, &io, &quality, nullptr);
    // Fed in blocks: a one-shot call would hold the whole input again as floats.
    constexpr size_t block = 1 << 16;
    size_t consumed = 0;
    size_t done = 0;
    while (!error && done < out.size()) {
        const size_t length = std::min(block, samples.size() - consumed);
        const qint16 *input = length ? samples.data() + consumed : nullptr; // none: flush the tail
        size_t used = 0;
        size_t produced = 0;
        error =
            soxr_process(resampler, input, length, &used, out.data() + done, out.size() - done, &produced);
        consumed += used;
        done += produced;
        if (produced == 0 && (!input || used == 0))
            break;
    }
    if (resampler)
        soxr_delete(resampler);
    if (error)
        return WorkerError{AudioFileErrorType::conversionFailed,
                           QStringLiteral("Failed to resample audio: %1").arg(QString::fromUtf8(error))};
    out.resize(done);
    out.resize(wanted, 0);
    samples = std::move(out);
    return std::nullopt;
}

ConvertedPcm convertToTarget(const QByteArray &bytes, int rate, int channels, int bits, bool isFloat)
{
    ConvertedPcm converted;
    std::vector<qint16> mono;
    if ((converted.error = decodeMono(bytes, bits, isFloat, channels, mono)))
        return converted;
    if ((converted.error = resample(mono, rate)))
        return converted;
    converted.pcm.resize(qsizetype(mono.size()) * 2);
    auto *out = reinterpret_cast<uchar *>(converted.pcm.data());
    for (size_t i = 0; i < mono.size(); ++i)
        qToLittleEndian<qint16>(mono[i], out + i * 2);
    return converted;
}

} // namespace WavDecoder
