/*
 * Serves the audio file channel on the host: a decode call runs on a worker thread and reads an
 * audio file of any format the sound file library opens, mixes it to mono, resamples it to the
 * requested rate and returns 16-bit little-endian PCM with the file's original rate and channel
 * count. decode reports failures as an error code and message in its result instead of throwing;
 * the coroutine turns a non-empty code into a PlatformException on the calling side.
 */
#include "audio_file_host.h"

#include "platform/channels/contracts/audio_file_channel.h"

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

using namespace AudioFileChannel;

namespace {

// An empty code is how callers tell success from failure, so a failure always carries one.
AudioFileHost::Decoded failure(const char *code, const QString &message)
{
    AudioFileHost::Decoded decoded;
    decoded.code = QString::fromLatin1(code);
    decoded.message = message;
    return decoded;
}

// The blocking decode runs on the global thread pool, and the channel's thread only awaits the
// future.
QCoro::Task<QVariant> decodeAudioFile(DecodeArgs arguments)
{
    QFuture<AudioFileHost::Decoded> decoding =
        QtConcurrent::run(&AudioFileHost::decode, arguments.filePath, arguments.targetSampleRate);
    const AudioFileHost::Decoded decoded = co_await decoding;
    if (!decoded.code.isEmpty())
        throw PlatformException(decoded.code, decoded.message);
    const QVariant reply =
        DecodeReply{decoded.pcm, decoded.originalSampleRate, decoded.originalChannels}.toVariant();
    co_return reply;
}

} // namespace

AudioFileHost::AudioFileHost(QObject *parent)
    : HostChannel(AudioFileChannel::name, parent)
{}

AudioFileHost::~AudioFileHost() = default;

// Any other method ends in the MissingPluginException after the switch.
QCoro::Task<QVariant> AudioFileHost::handleCall(MethodCall call)
{
    switch (ChannelContract::methodOf<Method>(call)) {
    case Method::decodeAudioFile: {
        QCoro::Task<QVariant> decoding = decodeAudioFile(DecodeArgs::fromCall(call));
        co_return co_await decoding;
    }
    }
    throw MissingPluginException(call.method, channel());
}

AudioFileHost::Decoded AudioFileHost::decode(const QString &path, int targetSampleRate)
{
    if (!QFileInfo(path).isFile())
        return failure(ErrorCode::fileNotFound, QStringLiteral("File not found: ") + path);
    SF_INFO info{};
    // The handle closes through sf_close on every return below, failures included.
    const std::unique_ptr<SNDFILE, int (*)(SNDFILE *)> file(
        sf_open(QFile::encodeName(path).constData(), SFM_READ, &info), &sf_close);
    if (!file)
        return failure(
            ErrorCode::decodeFailed,
            QStringLiteral("Cannot decode %1: %2").arg(path, QString::fromUtf8(sf_strerror(nullptr))));
    if (info.channels <= 0 || info.samplerate <= 0)
        return failure(ErrorCode::decodeFailed,
                       QStringLiteral("Cannot decode %1: no audio stream").arg(path));

    // Float interleaved samples go in; 16-bit interleaved samples come out, so the resampler also
    // does the conversion.
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_INT16_I);
    io.flags |= SOXR_NO_DITHER; // the same file decodes to the same bytes
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    // One channel, since blocks are mixed down before resampling; the handle is freed with
    // soxr_delete on every return.
    const std::unique_ptr<soxr, void (*)(soxr_t)> resampler(
        soxr_create(info.samplerate, targetSampleRate, 1, &error, &io, &quality, nullptr), &soxr_delete);
    if (error)
        return failure(ErrorCode::conversionFailed,
                       QStringLiteral("Cannot resample %1: %2").arg(path, QString::fromUtf8(error)));

    // Read, mix down and resample block by block: the frame count of
    // compressed formats is only an estimate, and only the result is kept.
    constexpr sf_count_t blockFrames = 8192;
    // For a 44100 Hz file and a 16000 Hz target the ratio is about 0.3628.
    const double ratio = double(targetSampleRate) / info.samplerate;
    std::vector<float> block(size_t(blockFrames) * size_t(info.channels));
    std::vector<float> mono(static_cast<size_t>(blockFrames));
    std::vector<qint16> out;
    // The frame count is only an estimate and may be absent; for 441000 frames at that ratio it
    // reserves 160000 + 64 samples.
    if (info.frames > 0 && info.frames < (qint64(1) << 31))
        out.reserve(size_t(double(info.frames) * ratio) + 64);
    // One block's worth of output plus a margin: ceil(8192 × 0.3628) = 2973, plus 64 gives 3037
    // samples.
    std::vector<qint16> produced(size_t(std::ceil(blockFrames * ratio)) + 64);
    bool decodedAny = false;
    for (;;) {
        const sf_count_t read = sf_readf_float(file.get(), block.data(), blockFrames);
        // Each frame's channels are averaged: a stereo frame of 0.5 and −0.1 becomes 0.2.
        for (sf_count_t frame = 0; frame < read; ++frame) {
            double sum = 0.0;
            for (int c = 0; c < info.channels; ++c)
                sum += block[size_t(frame * info.channels + c)];
            mono[size_t(frame)] = float(sum / info.channels);
        }
        decodedAny = decodedAny || read > 0;
        // No more input: flush what the resampler still holds.
        const float *input = read > 0 ? mono.data() : nullptr;
        size_t used = 0;
        size_t written = 0;
        // With input this runs once per block; at the end of input, with null input, it repeats
        // until the resampler yields nothing more.
        do {
            error = soxr_process(resampler.get(), input, input ? size_t(read) : 0, &used, produced.data(),
                                 produced.size(), &written);
            out.insert(out.end(), produced.begin(), produced.begin() + qsizetype(written));
        } while (!error && !input && written > 0);
        if (error)
            return failure(ErrorCode::conversionFailed,
                           QStringLiteral("Cannot resample %1: %2").arg(path, QString::fromUtf8(error)));
        if (read <= 0)
            break;
    }
    // A read of zero means either the end or a read error; only sf_error tells them apart.
    if (sf_error(file.get()) != SF_ERR_NO_ERROR)
        return failure(
            ErrorCode::decodeFailed,
            QStringLiteral("Cannot decode %1: %2").arg(path, QString::fromUtf8(sf_strerror(file.get()))));
    if (!decodedAny || out.empty())
        return failure(ErrorCode::decodeFailed, QStringLiteral("No audio in %1").arg(path));

    Decoded decoded;
    // Two bytes per sample, low byte first: 160000 samples become 320000 bytes.
    decoded.pcm.resize(qsizetype(out.size()) * 2);
    auto *bytes = reinterpret_cast<uchar *>(decoded.pcm.data());
    for (size_t i = 0; i < out.size(); ++i)
        qToLittleEndian<qint16>(out[i], bytes + i * 2);
    decoded.originalSampleRate = info.samplerate;
    decoded.originalChannels = info.channels;
    return decoded;
}
