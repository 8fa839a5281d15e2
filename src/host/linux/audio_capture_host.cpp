#include "audio_capture_host.h"

#include "host/linux/pulse_capture.h"
#include "host/linux/pulse_default_source.h"
#include "platform/channels/contracts/audio_channel.h"
#include "shared/utils/app_logger.h"
#include "shared/utils/async_delay.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace AudioChannel;

namespace {

PlatformException deviceNotAvailable(const QString &reason)
{
    return PlatformException(ErrorCode::deviceNotAvailable, reason);
}

} // namespace

AudioCaptureHost::AudioCaptureHost(QObject *parent)
    : HostChannel(AudioChannel::name, parent)
{
    m_armTimeout.setSingleShot(true);
    m_armTimeout.setInterval(armedFor);
    connect(&m_armTimeout, &QTimer::timeout, this, [this] {
        AppLogger::info(QStringLiteral("No recording followed the press: the microphone closes"));
        _disarm();
    });
}

AudioCaptureHost::~AudioCaptureHost()
{
    if (m_capture)
        m_capture->disconnect(this);
    m_capture.reset(); // ends the capture
    _disarm();
}

void AudioCaptureHost::arm()
{
    if (m_capture || m_armed)
        return;
    const std::optional<QByteArray> microphone = pulseMicrophoneName(m_lastDeviceId);
    if (!microphone)
        return; // the start will say so
    auto capture = std::make_unique<PulseCapture>();
    connect(capture.get(), &PulseCapture::audio, this,
            [this](const QByteArray &pcm) { m_armedAudio += pcm; });
    // A microphone lost before the start: the start opens afresh and reports it.
    connect(capture.get(), &PulseCapture::lost, this, [this] { _disarm(); });
    if (const std::optional<QString> failure = capture->start(*microphone)) {
        AppLogger::warning(QStringLiteral("The microphone could not be opened at the press: ") + *failure);
        return;
    }
    m_armedAudio.clear();
    m_armed = std::move(capture);
    m_armedSource = *microphone;
    m_armTimeout.start();
}

void AudioCaptureHost::_disarm()
{
    m_armTimeout.stop();
    if (m_armed) {
        m_armed->disconnect(this);
        m_armed->stop();
        m_armed.release()->deleteLater();
    }
    m_armedAudio.clear();
}

QVariant AudioCaptureHost::_listInputDevices()
{
    QVariantList devices;
    for (const PulseInput &microphone : pulseMicrophones().value_or(QList<PulseInput>()))
        devices.append(InputDevice{QString::fromUtf8(microphone.name), microphone.description}.toVariant());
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
        return QString::fromLatin1(pulseMicrophoneName() ? authorized : noMicrophone);
    case Method::requestMicrophonePermission:
        // Nothing to grant: there is a microphone or there is none.
        return pulseMicrophoneName().has_value();
    case Method::dispose:
        _release();
        _disarm();
        return {};
    case Method::listInputDevices:
        return _listInputDevices();
    }
    throw MissingPluginException(call.method, channel());
}

QVariant AudioCaptureHost::_start(const MethodCall &call)
{
    if (m_capture)
        throw PlatformException(ErrorCode::alreadyRecording, QStringLiteral("Capture is already running"));
    const StartArgs arguments = StartArgs::fromCall(call);
    if (arguments.sampleRate != 16000 || arguments.channels != 1 || arguments.format != QLatin1String(pcm16))
        throw PlatformException(ErrorCode::unsupportedFormat,
                                QStringLiteral("Only 16 kHz mono pcm16 capture is supported"));
    const std::optional<QByteArray> microphone = pulseMicrophoneName(arguments.deviceId.toUtf8());
    if (!microphone)
        throw deviceNotAvailable(QStringLiteral("No audio input device"));
    if (!arguments.deviceId.isEmpty() && *microphone != arguments.deviceId.toUtf8())
        AppLogger::warning(QStringLiteral("Chosen input device is gone, recording from the default input: ") +
                           arguments.deviceId);
    AppLogger::info(QStringLiteral("Recording from input: ") + QString::fromUtf8(*microphone));

    m_recording.clear();
    m_pendingByte.clear();
    m_loudestSoFar = 0;
    m_raiseQuietInput = arguments.autoIncreaseVolume;
    m_lastDeviceId = arguments.deviceId.toUtf8();
    // Armed on another input than this start names (the choice changed since): it is not this recording.
    if (m_armed && m_armedSource != *microphone)
        _disarm();
    if (m_armed) {
        // Opened at the press: what it heard since is the recording's beginning.
        m_armTimeout.stop();
        std::unique_ptr<PulseCapture> capture = std::move(m_armed);
        capture->disconnect(this);
        connect(capture.get(), &PulseCapture::audio, this, &AudioCaptureHost::_take);
        connect(capture.get(), &PulseCapture::lost, this, &AudioCaptureHost::_onLost);
        m_capture = std::move(capture);
        const QByteArray heard = std::exchange(m_armedAudio, QByteArray());
        AppLogger::info(
            QStringLiteral("Recording starts with %1 ms heard since the press").arg(heard.size() / 32));
        _take(heard);
        return true;
    }
    auto capture = std::make_unique<PulseCapture>();
    connect(capture.get(), &PulseCapture::audio, this, &AudioCaptureHost::_take);
    connect(capture.get(), &PulseCapture::lost, this, &AudioCaptureHost::_onLost);
    if (const std::optional<QString> failure = capture->start(*microphone))
        throw deviceNotAvailable(*failure);
    m_capture = std::move(capture);
    return true;
}

void AudioCaptureHost::_onLost(const QString &reason)
{
    // Everything heard before the loss has gone out as frames; the capture
    // ends here, so that the next start begins afresh.
    if (messenger())
        ChannelContract::post(*messenger(), AppMethod::onRecordingError, reason);
    _release();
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
    if (!m_capture)
        throw PlatformException(ErrorCode::notRecording, QStringLiteral("No capture is running"));
    // Everything captured so far belongs to the recording, the last chunk too.
    _take(m_capture->stop());
    const QByteArray recording = m_recording;
    _release();
    return StopReply{recording}.toVariant();
}

void AudioCaptureHost::_release()
{
    if (m_capture) {
        m_capture->disconnect(this);
        m_capture->stop();
        // Not deleted from inside its own signal: the loss arrives through it.
        m_capture.release()->deleteLater();
    }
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
    // The last words often end as the key goes down: the microphone keeps
    // listening a little longer, its frames still going out as they arrive.
    if (ChannelContract::methodOf<Method>(call) == Method::stopRecording && m_capture) {
        QCoro::Task<> waiting = delay(tail);
        co_await waiting;
    }
    const QVariant reply = _handle(call);
    // The last frames, sent while stopping, reach the application before
    // the answer: the recording keeps every frame up to it.
    if (ChannelContract::methodOf<Method>(call) == Method::stopRecording && messenger()) {
        QCoro::Task<> delivering = messenger()->deliverPending();
        co_await delivering;
    }
    co_return reply;
}
