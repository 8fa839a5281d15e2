#include "audio_file_service_macos.h"

#include "platform/channels/platform_exception.h"
#include "shared/utils/app_logger.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>
#include <QtEndian>

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int targetRate = 16000;
constexpr int targetChannels = 1;

// H:MM:SS.ffffff, the way durations print in the logs.
QString durationText(std::chrono::milliseconds duration)
{
    const qint64 ms = duration.count();
    const qint64 micros = std::abs(ms) * 1000;
    return QStringLiteral("%1%2:%3:%4.%5")
        .arg(ms < 0 ? QStringLiteral("-") : QString())
        .arg(micros / 3600000000LL)
        .arg((micros / 60000000LL) % 60, 2, 10, QLatin1Char('0'))
        .arg((micros / 1000000LL) % 60, 2, 10, QLatin1Char('0'))
        .arg(micros % 1000000LL, 6, 10, QLatin1Char('0'));
}

std::chrono::milliseconds pcmDuration(const QByteArray &pcm)
{
    return std::chrono::milliseconds(std::llround(double(pcm.size()) / 2.0 / targetRate * 1000.0));
}

// What a background worker hands back. Workers never throw across
// QtConcurrent: a failure travels as a type and a message.
struct WorkerError {
    AudioFileErrorType type = AudioFileErrorType::unknown;
    QString message;
};

struct ParsedWav {
    std::optional<WorkerError> error;
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    bool isFloat = false;
    QByteArray samples;
};

struct ConvertedPcm {
    std::optional<WorkerError> error;
    QByteArray pcm;
};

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
ParsedWav parseWav(const QByteArray &bytes)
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
            parsed.samples = bytes.sliced(body, size);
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
    return parsed;
}

ParsedWav readAndParseWav(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ParsedWav parsed;
        parsed.error = WorkerError{AudioFileErrorType::unknown,
                                   QStringLiteral("Failed to load audio file: %1").arg(file.errorString())};
        return parsed;
    }
    return parseWav(file.readAll());
}

// One sample on the 16-bit scale.
std::optional<WorkerError> decodeSamples(const QByteArray &bytes, int bits, bool isFloat,
                                         std::vector<qint32> &out)
{
    const qsizetype width = bits / 8;
    const qsizetype count = bytes.size() / width; // a partial trailing sample is ignored
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    out.resize(count);
    if (isFloat) {
        if (bits != 32 && bits != 64)
            return WorkerError{AudioFileErrorType::unsupportedFormat,
                               QStringLiteral("Unsupported float bit depth: %1").arg(bits)};
        for (qsizetype i = 0; i < count; ++i) {
            double value = bits == 32 ? double(qFromLittleEndian<float>(p + i * 4))
                                      : qFromLittleEndian<double>(p + i * 8);
            if (std::isnan(value))
                value = 0.0;
            out[i] = static_cast<qint32>(std::lround(std::clamp(value, -1.0, 1.0) * 32767.0));
        }
        return std::nullopt;
    }
    switch (bits) {
    case 8:
        for (qsizetype i = 0; i < count; ++i)
            out[i] = (qint32(p[i]) - 128) * 256;
        break;
    case 16:
        for (qsizetype i = 0; i < count; ++i)
            out[i] = qFromLittleEndian<qint16>(p + i * 2);
        break;
    case 24:
        for (qsizetype i = 0; i < count; ++i) {
            const uchar *s = p + i * 3;
            const qint32 raw = qint32(quint32(s[0]) << 8 | quint32(s[1]) << 16 | quint32(s[2]) << 24);
            out[i] = raw >> 16; // sign-extended 24-bit value, then >> 8
        }
        break;
    case 32:
        for (qsizetype i = 0; i < count; ++i)
            out[i] = qFromLittleEndian<qint32>(p + i * 4) >> 16;
        break;
    default:
        return WorkerError{AudioFileErrorType::unsupportedFormat,
                           QStringLiteral("Unsupported bit depth: %1").arg(bits)};
    }
    return std::nullopt;
}

std::vector<qint16> downMix(const std::vector<qint32> &samples, int channels)
{
    std::vector<qint16> mono;
    mono.reserve(samples.size() / channels + 1);
    for (size_t frame = 0; frame < samples.size(); frame += channels) {
        qint64 sum = 0;
        const size_t end = std::min(samples.size(), frame + size_t(channels));
        for (size_t i = frame; i < end; ++i)
            sum += samples[i];
        // An incomplete last frame is still divided by the full channel count.
        mono.push_back(static_cast<qint16>(std::clamp<qint64>(sum / channels, -32768, 32767)));
    }
    return mono;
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
    size_t done = 0;
    soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    io.flags |= SOXR_NO_DITHER; // the same input gives the same bytes
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_error_t error = soxr_oneshot(rate, targetRate, 1, samples.data(), samples.size(), nullptr,
                                            out.data(), out.size(), &done, &io, &quality, nullptr);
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
    std::vector<qint32> decoded;
    if ((converted.error = decodeSamples(bytes, bits, isFloat, decoded)))
        return converted;
    std::vector<qint16> mono = downMix(decoded, channels);
    decoded = {};
    if ((converted.error = resample(mono, rate)))
        return converted;
    converted.pcm.resize(qsizetype(mono.size()) * 2);
    auto *out = reinterpret_cast<uchar *>(converted.pcm.data());
    for (size_t i = 0; i < mono.size(); ++i)
        qToLittleEndian<qint16>(mono[i], out + i * 2);
    return converted;
}

AudioFileException toException(const WorkerError &error)
{
    return AudioFileException(error.message, error.type);
}

// Any failure that is not already an AudioFileException becomes one.
std::exception_ptr asAudioFileError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AudioFileException &) {
        return error;
    } catch (...) {
        const QString text = describeError(std::current_exception());
        return std::make_exception_ptr(AudioFileException(
            QStringLiteral("Failed to load audio file: ") + text, AudioFileErrorType::unknown, text));
    }
}

} // namespace

QString AudioFileResult::toString() const
{
    return QStringLiteral("AudioFileResult(duration: %1, format: %2, originalRate: %3 Hz, channels: %4, "
                          "samples: %5)")
        .arg(durationText(duration), format)
        .arg(originalSampleRate)
        .arg(originalChannels)
        .arg(pcmData.size() / 2);
}

QString audioFileErrorTypeName(AudioFileErrorType type)
{
    switch (type) {
    case AudioFileErrorType::fileNotFound:
        return QStringLiteral("fileNotFound");
    case AudioFileErrorType::unsupportedFormat:
        return QStringLiteral("unsupportedFormat");
    case AudioFileErrorType::invalidFile:
        return QStringLiteral("invalidFile");
    case AudioFileErrorType::conversionFailed:
        return QStringLiteral("conversionFailed");
    case AudioFileErrorType::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QString AudioFileException::toString() const
{
    QString text = QStringLiteral("AudioFileException[AudioFileErrorType.%1]: %2")
                       .arg(audioFileErrorTypeName(m_type), message());
    if (cause())
        text += QStringLiteral(" (caused by: ") + *cause() + QLatin1Char(')');
    return text;
}

AudioFileServiceMacOS::AudioFileServiceMacOS(ChannelMessenger &messenger)
    : m_channel(QString::fromLatin1(channelName), messenger)
{}

double AudioFileServiceMacOS::rms(const QByteArray &pcm)
{
    const qsizetype count = pcm.size() / 2;
    if (count == 0)
        return 0.0;
    const auto *p = reinterpret_cast<const uchar *>(pcm.constData());
    double sum = 0.0;
    for (qsizetype i = 0; i < count; ++i) {
        const double value = qFromLittleEndian<qint16>(p + i * 2) / 32768.0;
        sum += value * value;
    }
    return std::sqrt(sum / double(count));
}

void AudioFileServiceMacOS::_checkEnergy(const QString &path, const QByteArray &pcm)
{
    const double energy = rms(pcm);
    if (energy < 0.001)
        AppLogger::warning(
            QStringLiteral("Audio file \"%1\" has very low RMS energy (%2). Whisper may reject "
                           "as silence.")
                .arg(path)
                .arg(energy));
    AppLogger::debug(QStringLiteral("Audio RMS energy: %1").arg(energy, 0, 'f', 6));
}

QCoro::Task<AudioFileResult> AudioFileServiceMacOS::loadAudioFileUnlimited(QString path)
{
    AppLogger::info(QStringLiteral("Loading audio file: %1 (checkDuration: false)").arg(path));
    if (!QFileInfo::exists(path))
        throw AudioFileException(QStringLiteral("File not found: ") + path, AudioFileErrorType::fileNotFound);
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    if (!supportedFormats.contains(extension))
        throw AudioFileException(QStringLiteral("Unsupported format: %1. Supported formats: %2")
                                     .arg(extension, supportedFormats.join(QStringLiteral(", "))),
                                 AudioFileErrorType::unsupportedFormat);

    std::exception_ptr failure;
    AudioFileResult result;
    try {
        QCoro::Task<AudioFileResult> loading = _load(path, extension);
        result = co_await loading;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(asAudioFileError(failure));
    co_return result;
}

QCoro::Task<AudioFileResult> AudioFileServiceMacOS::_load(QString path, QString extension)
{
    if (extension == QLatin1String("wav")) {
        QCoro::Task<AudioFileResult> loading = _loadWav(path);
        co_return co_await loading;
    }
    QCoro::Task<AudioFileResult> decoding = _decodeOnHost(path, extension);
    co_return co_await decoding;
}

QCoro::Task<AudioFileResult> AudioFileServiceMacOS::_loadWav(QString path)
{
    AppLogger::debug(QStringLiteral("Parsing WAV file: ") + path);
    // Read on the worker too: an hour of audio is hundreds of megabytes.
    QFuture<ParsedWav> parsing = QtConcurrent::run(readAndParseWav, path);
    const ParsedWav parsed = co_await parsing;
    if (parsed.error)
        throw toException(*parsed.error);

    QByteArray pcm;
    if (parsed.sampleRate == targetRate && parsed.channels == targetChannels && parsed.bitsPerSample == 16 &&
        !parsed.isFloat) {
        pcm = parsed.samples;
    } else {
        AppLogger::debug(QStringLiteral("Converting audio: %1Hz %2ch %3bit %4 -> %5Hz %6ch 16bit int")
                             .arg(parsed.sampleRate)
                             .arg(parsed.channels)
                             .arg(parsed.bitsPerSample)
                             .arg(parsed.isFloat ? QStringLiteral("float") : QStringLiteral("int"))
                             .arg(targetRate)
                             .arg(targetChannels));
        QFuture<ConvertedPcm> converting =
            QtConcurrent::run(convertToTarget, parsed.samples, parsed.sampleRate, parsed.channels,
                              parsed.bitsPerSample, parsed.isFloat);
        const ConvertedPcm converted = co_await converting;
        if (converted.error)
            throw toException(*converted.error);
        pcm = converted.pcm;
    }
    _checkEnergy(path, pcm);
    AudioFileResult result{pcm, pcmDuration(pcm), QStringLiteral("wav"), parsed.sampleRate, parsed.channels};
    co_return result;
}

QCoro::Task<AudioFileResult> AudioFileServiceMacOS::_decodeOnHost(QString path, QString extension)
{
    AppLogger::debug(QStringLiteral("Decoding %1 file with AVFoundation: %2").arg(extension, path));
    const QVariantMap arguments{{QStringLiteral("filePath"), QFileInfo(path).absoluteFilePath()},
                                {QStringLiteral("targetSampleRate"), targetRate},
                                {QStringLiteral("targetChannels"), targetChannels}};
    QVariant reply;
    std::optional<PlatformException> platformError;
    try {
        QCoro::Task<QVariant> decoding = m_channel.invokeMethod(QStringLiteral("decodeAudioFile"), arguments);
        reply = co_await decoding;
    } catch (const PlatformException &error) {
        platformError = error;
    }
    if (platformError) {
        AppLogger::error(QStringLiteral("Platform error decoding ") + extension, *platformError);
        throw AudioFileException(
            QStringLiteral("Failed to decode %1: %2").arg(extension, platformError->message()),
            AudioFileErrorType::conversionFailed, platformError->toString());
    }
    if (!reply.isValid() || reply.isNull())
        throw AudioFileException(QStringLiteral("Failed to decode MP3 file - no result from platform"),
                                 AudioFileErrorType::conversionFailed);
    const QVariantMap map = reply.toMap();
    const QByteArray pcm = map.value(QStringLiteral("pcmData")).toByteArray();
    if (pcm.isEmpty())
        throw AudioFileException(QStringLiteral("Failed to decode MP3 file - empty PCM data"),
                                 AudioFileErrorType::conversionFailed);
    const QVariant rate = map.value(QStringLiteral("originalSampleRate"));
    const QVariant channels = map.value(QStringLiteral("originalChannels"));
    AudioFileResult result{pcm, pcmDuration(pcm), extension, rate.isNull() ? targetRate : rate.toInt(),
                           channels.isNull() ? targetChannels : channels.toInt()};
    AppLogger::debug(QStringLiteral("%1 decoded: %2s, original: %3Hz %4ch")
                         .arg(extension)
                         .arg(result.durationSeconds(), 0, 'f', 1)
                         .arg(result.originalSampleRate)
                         .arg(result.originalChannels));
    _checkEnergy(path, pcm);
    co_return result;
}
