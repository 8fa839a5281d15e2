/*
 * Drives one dictation recording from microphone permission through capture and file writing to a
 * finished file, publishing each step as a RecordingState. startRecording checks permission, loads
 * settings, creates the file, publishes recording and subscribes to the recorder before starting
 * it; stopRecording publishes processing, lets the recorder hand over its last frames, then
 * finalises the file and publishes completed. The signal handlers and these coroutines share two
 * flags: m_writingFrames gates file writes, and m_cutShort marks a capture lost mid-recording, so
 * that stop keeps the frames written instead of failing. Failures go through _handleError; reset
 * returns to idle.
 */
#include "recording_notifier.h"

#include "shared/utils/app_logger.h"
#include "shared/utils/private_files.h"

#include <QDir>

using Status = RecordingStatus;

RecordingNotifier::RecordingNotifier(std::shared_ptr<AudioRecorder> recorder,
                                     std::shared_ptr<VoiceActivityDetector> detector,
                                     std::shared_ptr<WavFileWriter> writer, SettingsLoader loadSettings)
    : StateNotifier<RecordingState>(RecordingState{})
    , m_recorder(std::move(recorder))
    , m_detector(std::move(detector))
    , m_writer(std::move(writer))
    , m_loadSettings(std::move(loadSettings))
{
    // Every 100 ms while recording, duration is recomputed from startedAt; a recording started
    // 2350 ms ago shows 2350 ms.
    m_durationTimer.setInterval(100);
    QObject::connect(&m_durationTimer, &QTimer::timeout, [this] {
        if (state().status != Status::recording || !state().startedAt)
            return;
        RecordingState next = state();
        const QDateTime now = QDateTime::currentDateTime();
        next.duration = std::chrono::milliseconds(next.startedAt->msecsTo(now));
        next.updatedAt = now;
        // Ticks skip validateState; only duration and updatedAt change.
        _publish(next, false);
    });
}

RecordingNotifier::~RecordingNotifier()
{
    // Disconnects the signal lambdas, which capture this, before the notifier goes away.
    _unsubscribe();
}

void RecordingNotifier::_publish(RecordingState next, bool validate)
{
    if (validate)
        RecordingStateValidator::validateState(next);
    setState(std::move(next));
}

// Each connection is kept so that _unsubscribe drops exactly these and no other listener of the
// recorder.
void RecordingNotifier::_subscribe()
{
    m_subscriptions.append(QObject::connect(m_recorder.get(), &AudioRecorder::volumeChanged,
                                            [this](double level) { _onLevel(level); }));
    m_subscriptions.append(QObject::connect(m_recorder.get(), &AudioRecorder::audioFrame,
                                            [this](const QByteArray &frame) { _onFrame(frame); }));
    // A second audioFrame handler writes the frames. It is gated by m_writingFrames rather than by
    // status, so frames that arrive during processing, before the recorder's stop answers, still
    // reach the file.
    m_subscriptions.append(
        QObject::connect(m_recorder.get(), &AudioRecorder::audioFrame, [this](const QByteArray &frame) {
            // The write task is started and not awaited; each frame's write runs on its own.
            if (m_writingFrames)
                _writeFrame(frame);
        }));
    // A lost capture becomes a cut short, not an error, so the frames already written stay in the
    // file.
    m_subscriptions.append(QObject::connect(m_recorder.get(), &AudioRecorder::captureLost, [this] {
        _cutShort(QStringLiteral("Recording cut short: the microphone was disconnected"));
    }));
}

void RecordingNotifier::_unsubscribe()
{
    // Clearing m_writingFrames here stops file writes once stop, error, reset or dispose begins.
    m_durationTimer.stop();
    for (const auto &connection : std::as_const(m_subscriptions))
        QObject::disconnect(connection);
    m_subscriptions.clear();
    m_writingFrames = false;
}

void RecordingNotifier::_onLevel(double level)
{
    // After a cut short, late level and frame signals are dropped, so the zeroed volume and
    // cleared samples stay.
    if (state().status != Status::recording || m_cutShort)
        return;
    RecordingState next = state();
    next.volumeLevel = level;
    next.updatedAt = QDateTime::currentDateTime();
    _publish(next, false);
}

void RecordingNotifier::_onFrame(const QByteArray &frame)
{
    if (state().status != Status::recording || m_cutShort)
        return;
    RecordingState next = state();
    next.audioSamples = waveformOf(frame);
    next.updatedAt = QDateTime::currentDateTime();
    _publish(next, false);
}

QCoro::Task<> RecordingNotifier::_writeFrame(QByteArray frame)
{
    // self keeps the notifier alive across the await, since no caller awaits this task.
    const auto self = shared_from_this();
    std::optional<QString> failure;
    std::optional<QString> diskFailure;
    bool stateError = false;
    try {
        QCoro::Task<> appending = m_writer->appendFrame(frame);
        co_await appending;
    } catch (const StateError &error) {
        failure = error.message();
        stateError = true;
    } catch (const FileSystemException &error) {
        failure = error.toString();
        diskFailure = error.cause().value_or(error.message());
    } catch (const std::exception &error) {
        failure = *LoggedError(error).text();
    }
    if (!failure)
        co_return;
    // A StateError after m_writingFrames was cleared is only logged; a StateError while still
    // writing, or any other non-disk failure, ends the dictation through _handleError below.
    if (stateError && !m_writingFrames) {
        AppLogger::info(QStringLiteral("Ignoring file write error during shutdown: ") + *failure);
        co_return;
    }
    if (diskFailure) {
        // A full disk ends the recording, not the dictation: the file keeps
        // every frame written before, and its header is made right at the stop.
        AppLogger::error(QStringLiteral("Recording file write failed"), *failure);
        _cutShort(QStringLiteral("Recording cut short: ") + *diskFailure);
        co_return;
    }
    _handleError(QStringLiteral("File write error"), *failure);
}

QCoro::Task<> RecordingNotifier::startRecording()
{
    const auto self = shared_from_this();
    // Starts run one at a time: a start arriving while another is under way waits, then returns at
    // once if that one reached recording.
    AsyncMutex::Guard turn = co_await m_startLock.lock();
    if (state().status == Status::recording)
        co_return;
    // A finished or failed dictation is reset to idle first, since only idle may go to recording.
    if (state().status == Status::completed || state().status == Status::error) {
        AppLogger::info(QStringLiteral("Auto-resetting from %1 state before starting new recording")
                            .arg(recordingStatusToString(state().status)));
        QCoro::Task<> resetting = reset();
        co_await resetting;
    }
    // From processing this throws StateError before the try, so that failure reaches the caller
    // without an error state being published.
    RecordingStateValidator::validateTransition(QStringLiteral("startRecording"), state().status,
                                                Status::recording);

    std::exception_ptr failure;
    try {
        QCoro::Task<QString> asking = m_recorder->checkMicrophonePermission();
        const QString permission = co_await asking;
        AppLogger::info(QStringLiteral("Microphone permission status: ") + permission);
        if (permission == QLatin1String(MicrophonePermission::noMicrophone)) {
            // Nothing to ask for; the next start looks again.
            _handleError(QString::fromLatin1(noMicrophoneMessage), QStringLiteral("No input device"));
            co_return;
        }
        if (permission != QLatin1String(MicrophonePermission::authorized)) {
            AppLogger::warning(QStringLiteral("Microphone permission not granted: ") + permission);
            QCoro::Task<bool> requesting = m_recorder->requestMicrophonePermission();
            // A granted request only publishes an info message and leaves status idle; the user
            // presses Start again to record.
            if (co_await requesting) {
                RecordingState next = state();
                next.infoMessage = QStringLiteral("Permission granted");
                next.errorMessage.reset();
                next.updatedAt = QDateTime::currentDateTime();
                _publish(next, false);
            } else {
                _handleError(
                    QStringLiteral("Microphone permission required"),
                    QStringLiteral("Microphone access denied. Please grant permission in System Preferences "
                                   "→ Security & Privacy → Privacy → Microphone"));
            }
            co_return;
        }
        QCoro::Task<SettingsState> loading = m_loadSettings();
        const SettingsState settings = co_await loading;
        const AudioProcessingSettings processing = AudioProcessingSettings::fromSettingsState(settings);
        AppLogger::info(QStringLiteral("Audio processing settings - autoIncreaseVolume: %1, input: %2")
                            .arg(processing.autoIncreaseVolume ? "true" : "false",
                                 processing.inputDeviceId.value_or(QStringLiteral("default"))));
        QString directory = settings.recordingAudioDirectory;
        // Without a configured folder, a fixed folder under HOME is used.
        if (directory.isEmpty())
            directory = qEnvironmentVariable("HOME") + QStringLiteral("/Quillet/Live");
        const bool existed = QDir(directory).exists();
        // A folder that cannot be made throws, and the catch below turns that into the error
        // state.
        if (!PrivateFiles::makeFolder(directory))
            throw AppException(QStringLiteral("Could not create the recording folder ") + directory);
        if (!existed)
            AppLogger::info(QStringLiteral("Created recording directory: ") + directory);
        QCoro::Task<QString> creating = m_writer->createFile(directory);
        const QString path = co_await creating;
        AppLogger::info(QStringLiteral("Created recording file: ") + path);

        // Status becomes recording only after the file exists, so a failure up to here never has a
        // recording to undo.
        RecordingState next = state();
        const QDateTime now = QDateTime::currentDateTime();
        next.status = Status::recording;
        next.startedAt = now;
        next.updatedAt = now;
        next.errorMessage.reset();
        next.infoMessage.reset();
        next.recordingFilePath.reset();
        _publish(next);
        // The flags are set before subscribing, so the first frame's handlers see a fresh state
        // that writes to the file.
        m_cutShort = false;
        m_writingFrames = true;
        _subscribe(); // before the recorder starts, so that its first frame is written too
        QCoro::Task<> starting = m_recorder->start(processing);
        co_await starting;
        m_detector->reset();
        m_durationTimer.start();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // The state shows the short message while the log gets the full description, and the caller
    // still receives the exception.
    _handleError(_startFailureMessage(failure), describeError(failure));
    std::rethrow_exception(failure);
}

QString RecordingNotifier::_startFailureMessage(std::exception_ptr failure)
{
    // A microphone that vanished since the check is named as such: the user
    // can act on it, unlike on "Failed to start recording".
    try {
        // Rethrowing is the way to test the stored exception's type.
        std::rethrow_exception(failure);
    } catch (const AudioRecorderException &error) {
        if (error.message() == QLatin1String(noMicrophoneMessage))
            return error.message();
    } catch (...) {
    }
    return QStringLiteral("Failed to start recording");
}

QCoro::Task<QString> RecordingNotifier::stopRecording()
{
    const auto self = shared_from_this();
    // Only recording may go to processing; a call while idle throws before the try and publishes
    // nothing. A repeat call during processing passes, since a status may always follow itself.
    RecordingStateValidator::validateTransition(QStringLiteral("stopRecording (begin)"), state().status,
                                                Status::processing);
    std::exception_ptr failure;
    QString path;
    try {
        m_durationTimer.stop();
        RecordingState processing = state();
        processing.status = Status::processing;
        // Volume is zeroed and samples are dropped, since validateState warns about a processing
        // state with volume.
        processing.volumeLevel = 0.0;
        processing.audioSamples.reset();
        processing.updatedAt = QDateTime::currentDateTime();
        _publish(processing);
        // The recorder hands over its last frames before it answers: keep
        // writing until then, so that the end of the dictation is in the file.
        // A capture that was lost has already ended: there is nothing to stop.
        if (!m_cutShort || m_recorder->isRecording()) {
            std::exception_ptr stopFailure;
            try {
                QCoro::Task<QByteArray> stopping = m_recorder->stop();
                co_await stopping;
            } catch (...) {
                stopFailure = std::current_exception();
            }
            // Lost while stopping: the frames written are the recording.
            if (stopFailure && !m_cutShort)
                std::rethrow_exception(stopFailure);
            if (stopFailure)
                AppLogger::warning(QStringLiteral("Microphone lost while stopping: ") +
                                   describeError(stopFailure));
        }
        // Only after the stop answers: unsubscribing clears m_writingFrames, so doing it earlier
        // would lose the last frames.
        _unsubscribe();
        QCoro::Task<QString> finalizing = m_writer->finalizeFile();
        path = co_await finalizing;
        AppLogger::info(QStringLiteral("Recording file finalized: ") + path);
        // If a write failure moved the status to error during the awaits, error to completed is
        // refused here and the stop ends in _handleError.
        RecordingStateValidator::validateTransition(QStringLiteral("stopRecording (complete)"),
                                                    state().status, Status::completed);
        RecordingState completed = state();
        completed.status = Status::completed;
        completed.recordingFilePath = path;
        completed.updatedAt = QDateTime::currentDateTime();
        _publish(completed);
        AppLogger::info(QStringLiteral("Recording stopped - saved to ") + path);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return path;
    // Any failure in the stop, including a refused completion, ends in the error state and is
    // rethrown.
    _handleError(QStringLiteral("Failed to stop recording"), describeError(failure));
    std::rethrow_exception(failure);
}

QCoro::Task<> RecordingNotifier::_stopMicrophone()
{
    // The local copy keeps the recorder alive across the await, since this coroutine holds no
    // self.
    std::shared_ptr<AudioRecorder> recorder = m_recorder;
    if (!recorder->isRecording())
        co_return;
    // A failed stop is only logged; the caller is already handling an error.
    try {
        QCoro::Task<QByteArray> stopping = recorder->stop();
        co_await stopping;
    } catch (const std::exception &error) {
        AppLogger::warning(QStringLiteral("Could not stop the microphone after an error"), error);
    }
}

void RecordingNotifier::_cutShort(const QString &message)
{
    if (m_cutShort)
        return;
    // Status stays processing; clearing m_writingFrames ends writes, and m_cutShort lets that stop
    // skip stopping a capture that is already gone.
    if (state().status == Status::processing && m_writingFrames) {
        // Lost while the user's stop is under way: that stop keeps the file.
        AppLogger::warning(message);
        m_cutShort = true;
        m_writingFrames = false;
        return;
    }
    if (state().status != Status::recording)
        return;
    // Status stays recording with an error message, so the user's Stop still finalises the file;
    // the timer stops, which freezes the duration.
    m_cutShort = true;
    m_writingFrames = false;
    m_durationTimer.stop();
    RecordingState next = state();
    next.volumeLevel = 0.0;
    next.audioSamples.reset();
    next.errorMessage = message;
    next.updatedAt = QDateTime::currentDateTime();
    AppLogger::warning(message);
    _publish(next);
}

void RecordingNotifier::_handleError(const QString &context, const QString &error)
{
    // Any status may go to error, so this check only logs the step.
    RecordingStateValidator::validateTransition(QStringLiteral("error handler"), state().status,
                                                Status::error);
    _unsubscribe();
    // Unlike a plain error state, the microphone does not stay open: a later
    // start would only meet "Already recording".
    _stopMicrophone();
    // The writer is a parameter rather than a capture, so the coroutine frame holds its own copy
    // after the temporary lambda is gone.
    [](std::shared_ptr<WavFileWriter> writer) -> QCoro::Task<> {
        try {
            QCoro::Task<> cancelling = writer->cancelFile();
            co_await cancelling;
        } catch (const std::exception &failure) {
            AppLogger::warning(QStringLiteral("Could not delete the recording file"), failure);
        }
    }(m_writer);
    RecordingState next = state();
    next.status = Status::error;
    next.volumeLevel = 0.0;
    // The state holds the short context; the detailed error goes only to the log.
    next.errorMessage = context;
    next.updatedAt = QDateTime::currentDateTime();
    _publish(next);
    AppLogger::error(QStringLiteral("Recording error: ") + context, error);
}

QCoro::Task<> RecordingNotifier::reset()
{
    // Only completed, error or idle may go to idle; a reset during recording or processing throws
    // before anything changes.
    RecordingStateValidator::validateTransition(QStringLiteral("reset"), state().status, Status::idle);
    const auto self = shared_from_this();
    _unsubscribe();
    // m_cutShort is cleared so the next recording does not start with an old loss.
    m_cutShort = false;
    try {
        QCoro::Task<> cancelling = m_writer->cancelFile();
        co_await cancelling;
    } catch (const std::exception &error) {
        AppLogger::warning(QStringLiteral("Could not delete the recording file"), error);
    }
    _publish(RecordingState{}, false);
}

void RecordingNotifier::dispose()
{
    // m_writingFrames also counts a stop still under way, when status is already processing.
    const bool wasRecording = m_writingFrames || state().status == Status::recording;
    _unsubscribe();
    if (!wasRecording)
        return;
    // Replaced mid-dictation: stop the microphone and keep what was written.
    [](std::shared_ptr<AudioRecorder> recorder, std::shared_ptr<WavFileWriter> writer) -> QCoro::Task<> {
        try {
            if (recorder->isRecording()) {
                QCoro::Task<QByteArray> stopping = recorder->stop();
                co_await stopping;
            }
        } catch (const std::exception &error) {
            AppLogger::warning(QStringLiteral("Could not stop the microphone of a replaced recording"),
                               error);
        }
        try {
            QCoro::Task<QString> finalizing = writer->finalizeFile();
            const QString path = co_await finalizing;
            AppLogger::warning(QStringLiteral("Recording interrupted by a settings change, kept in ") + path);
        } catch (const std::exception &error) {
            AppLogger::warning(QStringLiteral("Could not finalize the recording of a replaced holder"),
                               error);
        }
    }(m_recorder, m_writer);
}
