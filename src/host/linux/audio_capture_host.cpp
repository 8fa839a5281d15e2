#include "audio_capture_host.h"

#include "host/linux/pulse_default_source.h"
#include "platform/channels/contracts/audio_channel.h"
#include "shared/utils/app_logger.h"

#include <QMediaDevices>
#include <QtEndian>

#include <algorithm>
#include <cmath>

using namespace AudioChannel;

namespace {

PlatformException deviceNotAvailable()
{
    return PlatformException(ErrorCode::deviceNotAvailable, QStringLiteral("No audio input device"));
}

} // namespace

AudioCaptureHost::AudioCaptureHost(QObject *parent)
    : HostChannel(AudioChannel::name, parent)
{}

AudioCaptureHost::~AudioCaptureHost()
{
    _release();
}

QAudioDevice AudioCaptureHost::_inputDevice(const QString &id)
{
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    if (!id.isEmpty()) {
        for (const QAudioDevice &device : inputs) {
            if (device.id() == id.toUtf8())
                return device;
        }
        AppLogger::warning(QStringLiteral("Chosen input device is gone, recording from the default input: ") +
                           id);
    }
    if (const auto name = pulseDefaultSourceName()) {
        for (const QAudioDevice &device : inputs) {
            if (device.id() == *name)
                return device;
        }
    }
    return QMediaDevices::defaultAudioInput();
}

QVariant AudioCaptureHost::_listInputDevices()
{
    // The server's default first, so that a list shown as is starts with it.
    const QByteArray defaultId = _inputDevice().id();
    QVariantList devices;
    for (const QAudioDevice &device : QMediaDevices::audioInputs()) {
        const QVariant entry = InputDevice{QString::fromUtf8(device.id()), device.description()}.toVariant();
        if (device.id() == defaultId)
            devices.prepend(entry);
        else
            devices.append(entry);
    }
    return devices;
}

QVariant AudioCaptureHost::_handle(const MethodCall &call)
{
    switch (ChannelContract::methodOf<Method>(call)) {
    case Method::startRecording:
        return _start(call);
    case Method::stopRecording:
        return _stop();
    case Method::checkMicrophonePermission:
        if (_inputDevice().isNull())
            throw deviceNotAvailable();
        return QString::fromLatin1(authorized);
    case Method::requestMicrophonePermission:
        if (_inputDevice().isNull())
            throw deviceNotAvailable();
        return true;
    case Method::dispose:
        _release();
        return {};
    case Method::listInputDevices:
        return _listInputDevices();
    }
    throw MissingPluginException(call.method, channel());
}

QVariant AudioCaptureHost::_start(const MethodCall &call)
{
    if (m_source)
        throw PlatformException(ErrorCode::alreadyRecording, QStringLiteral("Capture is already running"));
    const StartArgs arguments = StartArgs::fromCall(call);
    if (arguments.sampleRate != 16000 || arguments.channels != 1 || arguments.format != QLatin1String(pcm16))
        throw PlatformException(ErrorCode::unsupportedFormat,
                                QStringLiteral("Only 16 kHz mono pcm16 capture is supported"));
    const QAudioDevice device = _inputDevice(arguments.deviceId);
    if (device.isNull())
        throw deviceNotAvailable();
    AppLogger::info(QStringLiteral("Recording from input: ") + QString::fromUtf8(device.id()));
    QAudioFormat format;
    format.setSampleRate(16000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        throw PlatformException(
            ErrorCode::unsupportedFormat,
            QStringLiteral("%1 cannot record 16 kHz mono pcm16").arg(device.description()));

    m_recording.clear();
    m_pendingByte.clear();
    m_loudestSoFar = 0;
    m_raiseQuietInput = arguments.autoIncreaseVolume;
    m_source = std::make_unique<QAudioSource>(device, format);
    m_stream = m_source->start();
    if (!m_stream || m_source->error() != QAudio::NoError) {
        _release();
        throw PlatformException(ErrorCode::deviceNotAvailable,
                                QStringLiteral("Could not open %1").arg(device.description()));
    }
    connect(m_stream, &QIODevice::readyRead, this, [this] {
        if (m_stream)
            _take(m_stream->readAll());
    });
    connect(m_source.get(), &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::StoppedState && m_source && m_source->error() != QAudio::NoError && messenger())
            ChannelContract::post(
                *messenger(), AppMethod::onRecordingError,
                QStringLiteral("The input device stopped (error %1)").arg(m_source->error()));
    });
    return true;
}

void AudioCaptureHost::_take(const QByteArray &chunk)
{
    // Whole samples only: a byte left over waits for the next chunk.
    QByteArray frame = m_pendingByte + chunk;
    m_pendingByte = frame.size() % 2 ? frame.right(1) : QByteArray();
    frame.chop(m_pendingByte.size());
    if (frame.isEmpty())
        return;
    if (m_raiseQuietInput)
        raiseQuietInput(frame, m_loudestSoFar);
    m_recording += frame;
    if (messenger()) {
        ChannelContract::post(*messenger(), AppMethod::onAudioFrame, frame);
        ChannelContract::post(*messenger(), AppMethod::onVolumeUpdate, level(frame));
    }
}

QVariant AudioCaptureHost::_stop()
{
    if (!m_source)
        throw PlatformException(ErrorCode::notRecording, QStringLiteral("No capture is running"));
    // Everything captured so far belongs to the recording, the last chunk too.
    if (m_stream)
        _take(m_stream->readAll());
    const QByteArray recording = m_recording;
    _release();
    return StopReply{recording}.toVariant();
}

void AudioCaptureHost::_release()
{
    if (m_source) {
        m_source->disconnect(this);
        if (m_stream)
            m_stream->disconnect(this);
        m_source->stop();
    }
    m_source.reset();
    m_stream = nullptr;
    m_recording.clear();
    m_pendingByte.clear();
}

void AudioCaptureHost::raiseQuietInput(QByteArray &pcm, int &loudestSoFar)
{
    auto *samples = reinterpret_cast<uchar *>(pcm.data());
    const qsizetype count = pcm.size() / 2;
    for (qsizetype i = 0; i < count; ++i)
        loudestSoFar = std::max(loudestSoFar, std::abs(int(qFromLittleEndian<qint16>(samples + 2 * i))));
    // Aim the loudest sound heard so far at half of full scale; below 1 % of
    // full scale it is background noise and not worth raising.
    if (loudestSoFar < 328)
        return;
    const double gain = std::clamp(16384.0 / loudestSoFar, 1.0, 4.0);
    if (gain <= 1.0)
        return;
    for (qsizetype i = 0; i < count; ++i) {
        const double raised = qFromLittleEndian<qint16>(samples + 2 * i) * gain;
        qToLittleEndian<qint16>(static_cast<qint16>(std::clamp(raised, -32768.0, 32767.0)), samples + 2 * i);
    }
}

double AudioCaptureHost::level(const QByteArray &pcm)
{
    const qsizetype count = pcm.size() / 2;
    if (count == 0)
        return 0.0;
    const auto *samples = reinterpret_cast<const uchar *>(pcm.constData());
    double sum = 0.0;
    for (qsizetype i = 0; i < count; ++i) {
        const double value = qFromLittleEndian<qint16>(samples + 2 * i) / 32768.0;
        sum += value * value;
    }
    return std::sqrt(sum / double(count));
}

QCoro::Task<QVariant> AudioCaptureHost::handleCall(MethodCall call)
{
    co_return _handle(call);
}
