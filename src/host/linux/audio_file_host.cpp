#include "audio_file_host.h"

#include "platform/channels/platform_exception.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>
#include <QtEndian>

#include <sndfile.h>
#include <soxr.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

AudioFileHost::Decoded failure(const char *code, const QString &message)
{
    AudioFileHost::Decoded decoded;
    decoded.code = QString::fromLatin1(code);
    decoded.message = message;
    return decoded;
}

QCoro::Task<QVariant> decodeAudioFile(QVariantMap arguments)
{
    const QString path = arguments.value(QStringLiteral("filePath")).toString();
    const QVariant rateValue = arguments.value(QStringLiteral("targetSampleRate"), 16000);
    const QVariant channelsValue = arguments.value(QStringLiteral("targetChannels"), 1);
    if (path.isEmpty() || !QFileInfo(path).isAbsolute())
        throw PlatformException(QStringLiteral("INVALID_ARGUMENTS"),
                                QStringLiteral("filePath must be an absolute path"));
    const int rate = rateValue.toInt();
    if (rate <= 0 || rate > 384000)
        throw PlatformException(
            QStringLiteral("INVALID_ARGUMENTS"),
            QStringLiteral("Unsupported target sample rate: %1").arg(rateValue.toString()));
    // Mono is all the application ever asks for and all this host produces.
    if (channelsValue.toInt() != 1)
        throw PlatformException(
            QStringLiteral("INVALID_ARGUMENTS"),
            QStringLiteral("Unsupported target channel count: %1").arg(channelsValue.toString()));

    QFuture<AudioFileHost::Decoded> decoding = QtConcurrent::run(&AudioFileHost::decode, path, rate);
    const AudioFileHost::Decoded decoded = co_await decoding;
    if (!decoded.code.isEmpty())
        throw PlatformException(decoded.code, decoded.message);
    QVariantMap reply{{QStringLiteral("pcmData"), decoded.pcm},
                      {QStringLiteral("originalSampleRate"), decoded.originalSampleRate},
                      {QStringLiteral("originalChannels"), decoded.originalChannels}};
    co_return reply;
}

} // namespace

AudioFileHost::AudioFileHost(QObject *parent)
    : HostChannel(channelName, parent)
{}

AudioFileHost::~AudioFileHost() = default;

QCoro::Task<QVariant> AudioFileHost::handleCall(MethodCall call)
{
    if (call.method != QLatin1String("decodeAudioFile"))
        throw MissingPluginException(call.method, channelName);
    QCoro::Task<QVariant> decoding = decodeAudioFile(call.arguments.toMap());
    co_return co_await decoding;
}

AudioFileHost::Decoded AudioFileHost::decode(const QString &path, int targetSampleRate)
{
    if (!QFileInfo(path).isFile())
        return failure("FILE_NOT_FOUND", QStringLiteral("File not found: ") + path);
    SF_INFO info{};
    const std::unique_ptr<SNDFILE, int (*)(SNDFILE *)> file(
        sf_open(QFile::encodeName(path).constData(), SFM_READ, &info), &sf_close);
    if (!file)
        return failure(
            "DECODE_FAILED",
            QStringLiteral("Cannot decode %1: %2").arg(path, QString::fromUtf8(sf_strerror(nullptr))));
    if (info.channels <= 0 || info.samplerate <= 0)
        return failure("DECODE_FAILED", QStringLiteral("Cannot decode %1: no audio stream").arg(path));

    // Read in blocks and mix down as we go: the frame count of compressed
    // formats is only an estimate, and this keeps one channel in memory.
    std::vector<float> mono;
    if (info.frames > 0 && info.frames < (qint64(1) << 31))
        mono.reserve(size_t(info.frames));
    constexpr sf_count_t blockFrames = 8192;
    std::vector<float> block(size_t(blockFrames) * size_t(info.channels));
    for (;;) {
        const sf_count_t read = sf_readf_float(file.get(), block.data(), blockFrames);
        if (read <= 0)
            break;
        for (sf_count_t frame = 0; frame < read; ++frame) {
            double sum = 0.0;
            for (int c = 0; c < info.channels; ++c)
                sum += block[size_t(frame * info.channels + c)];
            mono.push_back(float(sum / info.channels));
        }
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR)
        return failure(
            "DECODE_FAILED",
            QStringLiteral("Cannot decode %1: %2").arg(path, QString::fromUtf8(sf_strerror(file.get()))));
    if (mono.empty())
        return failure("DECODE_FAILED", QStringLiteral("No audio in %1").arg(path));

    const size_t capacity = size_t(std::ceil(double(mono.size()) * targetSampleRate / info.samplerate)) + 64;
    std::vector<qint16> out(capacity);
    size_t produced = 0;
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_INT16_I);
    io.flags |= SOXR_NO_DITHER; // the same file decodes to the same bytes
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_error_t error =
        soxr_oneshot(info.samplerate, targetSampleRate, 1, mono.data(), mono.size(), nullptr, out.data(),
                     out.size(), &produced, &io, &quality, nullptr);
    if (error)
        return failure("CONVERSION_FAILED",
                       QStringLiteral("Cannot resample %1: %2").arg(path, QString::fromUtf8(error)));
    if (produced == 0)
        return failure("DECODE_FAILED", QStringLiteral("No audio in %1").arg(path));

    Decoded decoded;
    decoded.pcm.resize(qsizetype(produced) * 2);
    auto *bytes = reinterpret_cast<uchar *>(decoded.pcm.data());
    for (size_t i = 0; i < produced; ++i)
        qToLittleEndian<qint16>(out[i], bytes + i * 2);
    decoded.originalSampleRate = info.samplerate;
    decoded.originalChannels = info.channels;
    return decoded;
}
