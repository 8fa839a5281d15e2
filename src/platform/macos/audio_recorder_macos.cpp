/*
 * Records audio through the host's audio channel. start() and stop() invoke host methods, while
 * frames, levels and errors come back as host calls that _handle turns into signals. m_recording
 * tracks whether a capture is running: start() requires it false, stop() requires it true, and an
 * error call from the host clears it. m_disposed mutes frame and volume signals after dispose().
 * The shared m_alive flag lets a host call that outlives the object return without touching it.
 * Failures are logged and rethrown as AudioRecorderException carrying a message and a cause.
 */
#include "audio_recorder_macos.h"

#include "shared/utils/app_logger.h"

using AudioChannel::AppMethod;
using AudioChannel::Method;

namespace {

// One tenth of the sample rate is 0.1 s of samples; for example, a rate of 16000 gives 1600.
constexpr int minimumSamples = AudioFormat::sampleRate / 10; // 0.1 s

// The request carries the fixed format constants, the PCM16 encoding name and the auto-volume
// flag. The device id is sent as an empty string when no device was chosen.
AudioChannel::StartArgs startArguments(const AudioProcessingSettings &settings)
{
    return {AudioFormat::sampleRate, AudioFormat::channels, QString::fromLatin1(AudioChannel::pcm16),
            settings.autoIncreaseVolume, settings.inputDeviceId.value_or(QString())};
}

// The message and cause a failure of start() is reported with.
std::pair<QString, QString> startFailure(std::exception_ptr error)
{
    // Rethrowing the stored exception lets the catch clauses choose the text by type. Denied
    // permission and a missing device get their own user-facing messages. Other platform errors
    // carry the host's message, and anything else gets a generic text.
    try {
        std::rethrow_exception(error);
    } catch (const PlatformException &platform) {
        if (platform.code() == QLatin1String(AudioChannel::ErrorCode::permissionDenied))
            return {QStringLiteral("Microphone permission denied. Please enable microphone access in System "
                                   "Preferences → Security & Privacy → Privacy → Microphone"),
                    platform.toString()};
        if (platform.code() == QLatin1String(AudioChannel::ErrorCode::deviceNotAvailable))
            return {QString::fromLatin1(noMicrophoneMessage), platform.toString()};
        return {QStringLiteral("Failed to start recording: ") + platform.message(), platform.toString()};
    } catch (...) {
        return {QStringLiteral("Unexpected error starting recording"),
                describeError(std::current_exception())};
    }
}

} // namespace

AudioRecorderMacOS::AudioRecorderMacOS(ChannelMessenger &messenger, QObject *parent)
    : AudioRecorder(parent)
    , m_channel(QString::fromLatin1(channelName), messenger)
{
    // The lambda holds its own copy of the shared flag. A call arriving after destruction
    // therefore reads false through that copy and returns an empty reply instead of using the
    // destroyed object.
    m_channel.setMethodCallHandler([this, alive = m_alive](const MethodCall &call) -> QCoro::Task<QVariant> {
        if (!*alive)
            co_return QVariant();
        co_return co_await _handle(call);
    });
}

AudioRecorderMacOS::~AudioRecorderMacOS()
{
    *m_alive = false;
    // The flag is set first, so a call already in flight sees false; clearing the handler then
    // stops new host calls from reaching this object.
    m_channel.setMethodCallHandler(nullptr);
}

QCoro::Task<QVariant> AudioRecorderMacOS::_handle(MethodCall call)
{
    // Method names not in the contract are logged and answered with an empty reply rather than an
    // error.
    const std::optional<AppMethod> method = ChannelContract::fromWire<AppMethod>(call.method);
    if (!method) {
        AppLogger::warning(QStringLiteral("Unknown method call from platform: ") + call.method);
        co_return QVariant();
    }
    switch (*method) {
    case AppMethod::onAudioFrame:
        // Frames and levels from the host are dropped once dispose() has run.
        if (!m_disposed)
            emit audioFrame(call.arguments.toByteArray());
        break;
    case AppMethod::onVolumeUpdate:
        if (!m_disposed)
            emit volumeChanged(call.arguments.toDouble());
        break;
    case AppMethod::onRecordingError: {
        const QString text = call.arguments.toString();
        AppLogger::error(QStringLiteral("macOS audio recording error: ") + text);
        // Only a capture that was running is reported as lost. The flag is cleared either way, so
        // a later start() is accepted. The exception then makes the host's call fail.
        const bool wasRecording = m_recording;
        m_recording = false;
        if (wasRecording && !m_disposed)
            emit captureLost(text);
        throw AudioRecorderException(QStringLiteral("Recording error from platform"), text);
    }
    }
    co_return QVariant();
}

QCoro::Task<> AudioRecorderMacOS::start(AudioProcessingSettings settings)
{
    // A second start() while capturing fails before the host is asked.
    if (m_recording)
        throw AudioRecorderException(QStringLiteral("Already recording"));
    std::exception_ptr failure;
    try {
        QCoro::Task<QVariant> starting = m_channel.invoke(Method::startRecording, startArguments(settings));
        const QVariant reply = co_await starting;
        // Anything but a boolean true, including an empty or non-boolean reply, counts as failure.
        if (reply.typeId() != QMetaType::Bool || !reply.toBool())
            throw AudioRecorderException(
                QStringLiteral("Failed to start recording - platform returned false"));
        // The recording state is set only after the host confirmed the start.
        m_recording = true;
    } catch (...) {
        // Every exception, including the false-reply one just above, is kept and translated once
        // by startFailure, which also supplies the text for the log entry.
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    const auto [message, cause] = startFailure(failure);
    AppLogger::error(message, cause);
    throw AudioRecorderException(message, cause);
}

QCoro::Task<QByteArray> AudioRecorderMacOS::stop()
{
    if (!m_recording)
        throw AudioRecorderException(QStringLiteral("Not currently recording"));
    std::optional<QString> message;
    std::optional<QString> cause;
    QByteArray audio;
    try {
        QCoro::Task<QVariant> stopping = m_channel.invoke(Method::stopRecording);
        const QVariant reply = co_await stopping;
        // Cleared as soon as the host answers, so a malformed reply still leaves the recorder
        // stopped.
        m_recording = false;
        if (!reply.isValid())
            throw AudioRecorderException(QStringLiteral("No audio data returned from platform"));
        const std::optional<AudioChannel::StopReply> stopped = AudioChannel::StopReply::fromReply(reply);
        if (!stopped)
            throw AudioRecorderException(QStringLiteral("Audio data is null"));
        audio = stopped->audioData;
        // Sent before validation, so the level drops to zero even when the audio is then rejected.
        emit volumeChanged(0.0); // every level display falls to silence
        // A buffer that is empty, misaligned or too short throws here, and stop() fails even
        // though capture has ended.
        validateAudioFormat(audio);
    } catch (const PlatformException &platform) {
        message = QStringLiteral("Failed to stop recording: ") + platform.message();
        cause = platform.toString();
    } catch (const std::exception &error) {
        message = QStringLiteral("Unexpected error stopping recording");
        cause = *LoggedError(error).text();
    }
    // Runs on every path, so after a failed host call a retried stop() throws "Not currently
    // recording" instead of calling the host again.
    m_recording = false;
    if (message) {
        AppLogger::error(*message, *cause);
        throw AudioRecorderException(*message, cause);
    }
    AppLogger::info(QStringLiteral("Audio recording stopped - %1 bytes captured").arg(audio.size()));
    co_return audio;
}

// Checks run in order: empty, then alignment, then length. With 2-byte PCM16 samples, 3201 bytes
// fails alignment; 3200 bytes is 1600 samples, which at a 16000 Hz rate passes as 0.10 s.
void AudioRecorderMacOS::validateAudioFormat(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        throw AudioRecorderException(QStringLiteral("Audio buffer is empty"));
    if (bytes.size() % AudioFormat::bytesPerSample != 0)
        throw AudioRecorderException(
            QStringLiteral(
                "Invalid audio format: buffer size (%1) is not aligned to PCM16 sample size (%2 bytes)")
                .arg(bytes.size())
                .arg(AudioFormat::bytesPerSample));
    const qsizetype samples = bytes.size() / AudioFormat::bytesPerSample;
    if (samples < minimumSamples)
        throw AudioRecorderException(
            QStringLiteral("Audio too short: %1 samples (minimum %2 samples for 0.1s)")
                .arg(samples)
                .arg(minimumSamples));
    AppLogger::info(QStringLiteral("Audio format validated: %1 samples, %2s duration")
                        .arg(samples)
                        .arg(QString::number(double(samples) / AudioFormat::sampleRate, 'f', 2)));
}

// A non-string reply or a platform error yields "notDetermined". Only PlatformException is caught;
// other exceptions propagate to the caller.
QCoro::Task<QString> AudioRecorderMacOS::checkMicrophonePermission()
{
    std::optional<QString> status;
    try {
        QCoro::Task<QVariant> asking = m_channel.invoke(Method::checkMicrophonePermission);
        const QVariant reply = co_await asking;
        if (reply.typeId() == QMetaType::QString)
            status = reply.toString();
    } catch (const PlatformException &platform) {
        AppLogger::error(QStringLiteral("Failed to check microphone permission"), platform);
    }
    co_return status.value_or(QStringLiteral("notDetermined"));
}

QCoro::Task<bool> AudioRecorderMacOS::requestMicrophonePermission()
{
    bool granted = false;
    try {
        QCoro::Task<QVariant> asking = m_channel.invoke(Method::requestMicrophonePermission);
        const QVariant reply = co_await asking;
        // Only a boolean true counts as granted; any other reply, or a platform error, gives
        // false.
        granted = reply.typeId() == QMetaType::Bool && reply.toBool();
    } catch (const PlatformException &platform) {
        AppLogger::error(QStringLiteral("Failed to request microphone permission"), platform);
    }
    co_return granted;
}

// An active capture is stopped first, and a failure there is only logged. m_disposed is set before
// the host is told, so frames that arrive late are dropped. A missing host plugin is ignored
// without a log entry.
QCoro::Task<> AudioRecorderMacOS::dispose()
{
    if (m_recording) {
        try {
            QCoro::Task<QByteArray> stopping = stop();
            co_await stopping;
        } catch (const std::exception &error) {
            AppLogger::warning(QStringLiteral("Failed to stop recording while disposing"), error);
        }
    }
    m_disposed = true; // the streams are closed
    try {
        QCoro::Task<QVariant> disposing = m_channel.invoke(Method::dispose);
        co_await disposing;
    } catch (const PlatformException &platform) {
        AppLogger::warning(QStringLiteral("Failed to dispose the audio host"), platform);
    } catch (const MissingPluginException &) {
    }
}
