/*
 * Loads an audio file as 16 kHz mono 16-bit little-endian PCM. WAV files are read, parsed and, if
 * needed, converted on worker threads; every other supported extension is decoded by the host over
 * the channel. Both paths log the RMS energy. Failures reach the caller as AudioFileException, and
 * any other exception is wrapped into one with the unknown type.
 */
#include "audio_file_service_macos.h"

#include "core/audio/wav_decoder.h"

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

using namespace WavDecoder;

constexpr int targetRate = 16000;
constexpr int targetChannels = 1;

// H:MM:SS.ffffff, the way durations print in the logs.
QString durationText(std::chrono::milliseconds duration)
{
    // Works from the absolute value and prints the sign once; for example, 90500 ms gives
    // 0:01:30.500000, and the hours are not padded.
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
    // Two bytes per sample at 16 kHz, rounded to the millisecond: 32000 bytes are 16000 samples,
    // which gives 1000 ms.
    return std::chrono::milliseconds(std::llround(double(pcm.size()) / 2.0 / targetRate * 1000.0));
}

// Runs on a worker thread. A file that cannot be opened returns an error of the unknown type in
// the ParsedWav instead of throwing.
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
    // The switch has no default, so the unknown case and any value outside the enum both end at
    // "unknown".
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
    // Reads the bytes as signed 16-bit little-endian samples, scaled by 32768 to the range [-1,
    // 1), and returns their root mean square. An empty buffer or a single stray byte gives 0;
    // samples all at -32768 give exactly 1.0.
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
    // Only logs: a quiet file is still returned.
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
    // Existence is checked before the extension, so a missing file reports fileNotFound even when
    // its extension is unsupported.
    if (!QFileInfo::exists(path))
        throw AudioFileException(QStringLiteral("File not found: ") + path, AudioFileErrorType::fileNotFound);
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Takes the lowercased text after the last dot of the file name only, so "Talk.MP3" gives
    // "mp3" and a name without a dot gives an empty extension.
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    if (!supportedFormats.contains(extension))
        throw AudioFileException(QStringLiteral("Unsupported format: %1. Supported formats: %2")
                                     .arg(extension, supportedFormats.join(QStringLiteral(", "))),
                                 AudioFileErrorType::unsupportedFormat);

    // Any failure of the load is held here and passed through asAudioFileError, so callers see
    // only AudioFileException.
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
    // Audio already in the target form is passed on without a conversion task; a stereo or float
    // file takes the other branch.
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
        // A conversion failure comes back as a value and is thrown here as an AudioFileException.
        QFuture<ConvertedPcm> converting =
            QtConcurrent::run(convertToTarget, parsed.samples, parsed.sampleRate, parsed.channels,
                              parsed.bitsPerSample, parsed.isFloat);
        const ConvertedPcm converted = co_await converting;
        if (converted.error)
            throw toException(*converted.error);
        pcm = converted.pcm;
    }
    _checkEnergy(path, pcm);
    // The duration is measured on the final PCM; the rate and channel count reported are those of
    // the file as stored.
    AudioFileResult result{pcm, pcmDuration(pcm), QStringLiteral("wav"), parsed.sampleRate, parsed.channels};
    co_return result;
}

QCoro::Task<AudioFileResult> AudioFileServiceMacOS::_decodeOnHost(QString path, QString extension)
{
    AppLogger::debug(QStringLiteral("Decoding %1 file with AVFoundation: %2").arg(extension, path));
    const AudioFileChannel::DecodeArgs arguments{QFileInfo(path).absoluteFilePath(), targetRate,
                                                 targetChannels};
    QVariant reply;
    // A PlatformException is held and rethrown below as conversionFailed with the host's message.
    // Any other exception leaves this task and is wrapped with the unknown type by
    // loadAudioFileUnlimited.
    std::optional<PlatformException> platformError;
    try {
        QCoro::Task<QVariant> decoding =
            m_channel.invoke(AudioFileChannel::Method::decodeAudioFile, arguments);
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
    const std::optional<AudioFileChannel::DecodeReply> decoded =
        AudioFileChannel::DecodeReply::fromReply(reply);
    // A reply DecodeReply cannot read and a reply with empty PCM both fail as conversionFailed.
    if (!decoded)
        throw AudioFileException(QStringLiteral("Failed to decode MP3 file - no result from platform"),
                                 AudioFileErrorType::conversionFailed);
    const QByteArray pcm = decoded->pcmData;
    if (pcm.isEmpty())
        throw AudioFileException(QStringLiteral("Failed to decode MP3 file - empty PCM data"),
                                 AudioFileErrorType::conversionFailed);
    // When the host leaves out the original rate or channel count, the target values 16000 and 1
    // are reported instead.
    AudioFileResult result{pcm, pcmDuration(pcm), extension, decoded->originalSampleRate.value_or(targetRate),
                           decoded->originalChannels.value_or(targetChannels)};
    AppLogger::debug(QStringLiteral("%1 decoded: %2s, original: %3Hz %4ch")
                         .arg(extension)
                         .arg(result.durationSeconds(), 0, 'f', 1)
                         .arg(result.originalSampleRate)
                         .arg(result.originalChannels));
    _checkEnergy(path, pcm);
    co_return result;
}
