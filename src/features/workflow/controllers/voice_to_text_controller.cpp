/*
 * Drives dictation from a global hotkey or the window's buttons. A press starts recording through
 * the transcription service. A second press, or the release in hold-to-talk mode, stops it,
 * transcribes it, saves it according to the auto-save mode and pastes the text through the output
 * service. initialize must run before changeHotkey. It registers the hotkey, falling back to
 * alternatives when the default is refused, and subscribes to recording and transcription state.
 * The flags m_dictationActive and m_stopWhenStarted and the m_deliveries count coordinate presses
 * that arrive while a start or a delivery is still awaiting. A recording is listed as pending
 * while its text is on the way, and dispose silences the callbacks and releases the hotkey. Most
 * coroutines take shared_from_this first, so the controller outlives their awaits.
 */
#include "voice_to_text_controller.h"

#include "shared/utils/app_exception.h"
#include "shared/utils/app_logger.h"
#include "shared/utils/async_delay.h"
#include "shared/utils/error_for_user.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <utility>

namespace {

// Milliseconds from the stop to the text landing. Exceeding the budget only logs a warning.
constexpr qint64 latencyBudgetMs = 700;

// A start press falls through unless the recording is idle, completed or in error.
bool canStartFrom(RecordingStatus status)
{
    return status == RecordingStatus::idle || status == RecordingStatus::completed ||
           status == RecordingStatus::error;
}

// Replaces any refusal whose text contains "already in use". That lets the fallback tell an
// occupied default apart from a desktop that refuses every hotkey.
const QString inUseReason = QStringLiteral("another application or the desktop already uses it");

// Why a hotkey was refused, in the user's words.
QString describeHotkeyRefusal(std::exception_ptr error)
{
    // Rethrowing is how the exception's type is tested. AppException messages lose their
    // registration prefix; any other exception goes through describeError.
    try {
        std::rethrow_exception(error);
    } catch (const AppException &refusal) {
        const QString prefix = QStringLiteral("Failed to register hotkey: ");
        // Example: "Failed to register hotkey: already in use" becomes "already in use", which
        // then maps to inUseReason.
        const QString text =
            refusal.message().startsWith(prefix) ? refusal.message().mid(prefix.size()) : refusal.message();
        if (text.contains(QLatin1String("already in use")))
            return inUseReason;
        return text;
    } catch (...) {
        return describeError(error);
    }
}

} // namespace

// Shown on the indicator by _indicateNoSpeech when a dictation gave empty text.
const QString VoiceToTextController::noSpeechMessage = QStringLiteral("No speech detected");
// Shown through _refuseStart when isModelLoaded reports false.
const QString VoiceToTextController::noModelMessage = QStringLiteral("No model loaded");
// Used when the stored hotkey is empty, as the indicator label when no hotkey is held, and as the
// name in the final fallback status.
const QString VoiceToTextController::defaultHotkey = QStringLiteral("option+space");
// Tried in this order, and only when the default itself could not be registered.
const QStringList VoiceToTextController::fallbackHotkeys = {QStringLiteral("ctrl+option+space"),
                                                            QStringLiteral("cmd+option+space")};

VoiceToTextController::VoiceToTextController(Collaborators collaborators, AutoSaveMode autoSaveMode,
                                             Callbacks callbacks)
    : m_(std::move(collaborators))
    , m_autoSaveMode(autoSaveMode)
    , m_callbacks(std::move(callbacks))
{}

VoiceToTextController::~VoiceToTextController()
{
    _unsubscribe();
}

QCoro::Task<> VoiceToTextController::initialize()
{
    if (m_initialized) {
        AppLogger::warning(QStringLiteral("VoiceToTextController already initialized"));
        co_return;
    }
    const auto self = shared_from_this();
    QCoro::Task<bool> asking = m_.output->hasPermissions();
    if (!co_await asking)
        AppLogger::warning(QStringLiteral("Accessibility permission not granted: dictations will be copied "
                                          "to the clipboard instead of pasted"));
    // Disposed while waiting (the window closed at once): nothing is taken.
    if (m_disposed)
        co_return;

    QCoro::Task<SettingsState> loading = m_.loadSettings();
    const SettingsState settings = co_await loading;
    if (m_disposed)
        co_return;
    // An empty stored hotkey means the default.
    const QString hotkey = settings.hotkey.isEmpty() ? defaultHotkey : settings.hotkey;
    AppLogger::info(
        QStringLiteral("Registering voice-to-text hotkey: %1 (%2)")
            .arg(hotkey, m_holdToTalk ? QStringLiteral("hold to talk") : QStringLiteral("toggle")));
    const std::weak_ptr<VoiceToTextController> weak = weak_from_this();
    // Set before any registration. It holds only a weak pointer, so the manager's callback does
    // not keep the controller alive.
    m_.hotkeys->setReleaseCallback([weak] {
        if (const auto self = weak.lock())
            self->_onHotkeyReleased();
    });
    QCoro::Task<bool> registering = _registerReporting(hotkey);
    // _registerReporting has already published the status and recorded the refusal that the
    // fallback compares against.
    m_hotkeyRegistered = co_await registering;
    // Only the hotkey nobody chose is replaced; one the user chose stays
    // theirs, shown as not active, until they choose another.
    if (!m_hotkeyRegistered && !m_disposed && hotkey.compare(defaultHotkey, Qt::CaseInsensitive) == 0) {
        // The default is matched case-insensitively, so a stored "Option+Space" also takes the
        // fallback path.
        QCoro::Task<> fallingBack = _registerFallback();
        co_await fallingBack;
    }
    // A registration that answered after the dispose would leave a hotkey
    // held by a controller nobody can reach.
    if (m_disposed) {
        QCoro::Task<> releasing = _releaseHotkey();
        co_await releasing;
        co_return;
    }
    std::exception_ptr failure;
    if (!m_hotkeyRegistered)
        failure = std::make_exception_ptr(HotkeyException(QStringLiteral("Failed to register hotkey")));
    // Subscribed and initialized even when the hotkey could not be had (another
    // application holds it, say): the buttons still work, and choosing another
    // hotkey in the settings must be able to register it.
    m_recordingListener =
        m_.recording->addListener([this](const RecordingState &state) { _onRecordingState(state); });
    // The listeners capture a raw this, so they must be removed by _unsubscribe, which both
    // dispose and the destructor call.
    m_transcriptionListener = m_.transcription->addListener(
        [this](const TranscriptionState &state) { _onTranscriptionState(state); });
    // Set before the rethrow, so a caller that catches the hotkey failure still holds an
    // initialized controller, and changeHotkey accepts it.
    m_initialized = true;
    if (failure) {
        AppLogger::error(QStringLiteral("Failed to register voice-to-text hotkey: ") +
                         describeError(failure));
        std::rethrow_exception(failure);
    }
}

// The press callback holds only a weak pointer: a press after the controller is gone does nothing.
QCoro::Task<bool> VoiceToTextController::_register(QString hotkey)
{
    const std::weak_ptr<VoiceToTextController> weak = weak_from_this();
    QCoro::Task<bool> registering = m_.hotkeys->registerHotkey(hotkey, [weak] {
        if (const auto self = weak.lock())
            self->_onHotkeyPressed();
    });
    co_return co_await registering;
}

QCoro::Task<bool> VoiceToTextController::_registerReporting(QString hotkey)
{
    const auto self = shared_from_this();
    QString problem;
    bool registered = false;
    // A false result and a thrown refusal both count as not registered; only the wording of
    // problem differs.
    try {
        QCoro::Task<bool> registering = _register(hotkey);
        registered = co_await registering;
        if (!registered)
            problem = QStringLiteral("the desktop refused it");
    } catch (...) {
        problem = describeHotkeyRefusal(std::current_exception());
    }
    if (!registered)
        AppLogger::warning(QStringLiteral("Hotkey %1 not registered: %2").arg(hotkey, problem));
    // _registerFallback compares m_lastRefusal across candidates; a success clears it.
    m_lastRefusal = registered ? QString() : problem;
    // Every attempt, fallbacks included, is published, so the status shown follows the latest try.
    _publish({hotkey, registered, problem});
    co_return registered;
}

QCoro::Task<> VoiceToTextController::_registerFallback()
{
    const auto self = shared_from_this();
    // One reason for every refusal (a desktop without global hotkeys at
    // all): that reason is what the user needs to read.
    const QString firstRefusal = m_lastRefusal;
    // Stays true only while every fallback fails with the same reason the default got. Example:
    // all three refused with "the desktop refused it" gives that reason in the final status. If
    // the shared reason is inUseReason, or the reasons differ, the generic sentence is published
    // instead.
    bool sameReason = true;
    for (const QString &candidate : fallbackHotkeys) {
        if (m_disposed)
            co_return;
        QCoro::Task<bool> registering = _registerReporting(candidate);
        if (!co_await registering) {
            sameReason = sameReason && m_lastRefusal == firstRefusal;
            continue;
        }
        // Set here so that initialize, once this returns, sees a held hotkey, and so
        // _releaseHotkey can release it on dispose.
        m_hotkeyRegistered = true;
        if (m_disposed)
            co_return; // released by the initialization, not stored
        AppLogger::info(QStringLiteral("Default hotkey %1 is taken; using %2").arg(defaultHotkey, candidate));
        std::optional<QString> storeFailure;
        // Storing is optional. A failed store only warns: the fallback stays registered and
        // onHotkeyFallback still runs.
        if (m_.storeHotkey) {
            try {
                QCoro::Task<> storing = m_.storeHotkey(candidate);
                co_await storing;
            } catch (...) {
                storeFailure = describeError(std::current_exception());
            }
        }
        if (storeFailure)
            AppLogger::warning(QStringLiteral("Failed to store the fallback hotkey: ") + *storeFailure);
        if (m_callbacks.onHotkeyFallback)
            m_callbacks.onHotkeyFallback(candidate);
        co_return;
    }
    // None took: the status names the hotkey the user knows about.
    _publish({defaultHotkey, false,
              sameReason && !firstRefusal.isEmpty() && firstRefusal != inUseReason
                  ? firstRefusal
                  : QStringLiteral("the desktop keeps it and every alternative for itself")});
}

void VoiceToTextController::_publish(HotkeyStatus status)
{
    // Does nothing once dispose has cleared the callbacks.
    if (m_callbacks.onHotkeyStatus)
        m_callbacks.onHotkeyStatus(status);
}

void VoiceToTextController::_onHotkeyPressed()
{
    // Runs on by itself; it keeps the controller alive.
    _handlePress(m_holdToTalk ? Press::startOnly : Press::toggle);
}

void VoiceToTextController::_onHotkeyReleased()
{
    // In toggle mode the release is ignored; the next press stops the dictation.
    if (m_holdToTalk)
        _handlePress(Press::stopOnly);
}

// Chooses from the dictation flag, the recording status and the kind of press. It starts when
// nothing runs, stops when recording, defers a stop that arrives while a start is still awaiting,
// and otherwise ignores the press. Example: in hold-to-talk a quick tap releases the key before
// the status reaches recording, so the stopOnly press only sets m_stopWhenStarted, and _start
// stops once the recording is up.
QCoro::Task<> VoiceToTextController::_handlePress(Press press)
{
    const auto self = shared_from_this();
    // The status is read once, before any await, and every branch acts on that snapshot.
    const RecordingStatus status = m_.recording->state().status;
    std::exception_ptr failure;
    try {
        if (!m_dictationActive && canStartFrom(status) && press != Press::stopOnly) {
            QCoro::Task<> starting = _start();
            co_await starting;
        } else if (m_dictationActive && status == RecordingStatus::recording && press != Press::startOnly) {
            // The stop clock starts at the press, so the latency logged later covers the whole
            // path from key to text.
            m_sinceStop.start();
            QCoro::Task<> stopping = _stopAndTranscribe();
            co_await stopping;
        } else if (m_dictationActive && press == Press::stopOnly) {
            // Still starting (the key was only tapped): what was said from
            // the press to now is recorded, then the dictation stops.
            AppLogger::info(QStringLiteral("Stop before the recording started: it stops once started"));
            m_stopWhenStarted = true;
        } else {
            AppLogger::debug(QStringLiteral("Hotkey press ignored (dictation active: %1, %2)")
                                 .arg(m_dictationActive ? QStringLiteral("true") : QStringLiteral("false"),
                                      recordingStatusToString(status)));
        }
    } catch (...) {
        // Any failure abandons the dictation: the flag is cleared and the indicator hidden, so the
        // next press can start afresh.
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    QCoro::Task<> abandoning = _abandon(QStringLiteral("Hotkey action failed: "), failure);
    co_await abandoning;
}

// The window's buttons go through the same press logic as the hotkey, including the deferred stop.
QCoro::Task<> VoiceToTextController::toggle()
{
    const auto self = shared_from_this();
    QCoro::Task<> pressing = _handlePress(Press::toggle);
    co_await pressing;
}

QCoro::Task<> VoiceToTextController::start()
{
    const auto self = shared_from_this();
    QCoro::Task<> pressing = _handlePress(Press::startOnly);
    co_await pressing;
}

QCoro::Task<> VoiceToTextController::stop()
{
    const auto self = shared_from_this();
    QCoro::Task<> pressing = _handlePress(Press::stopOnly);
    co_await pressing;
}

QCoro::Task<> VoiceToTextController::cancel()
{
    const auto self = shared_from_this();
    // Only a dictation that is actually recording can be cancelled. One still starting, or already
    // transcribing, is left to finish.
    if (!m_dictationActive || m_.recording->state().status != RecordingStatus::recording) {
        AppLogger::debug(QStringLiteral("No dictation to cancel"));
        co_return;
    }
    // Cleared before the awaits, so a hotkey press during them does not try to stop this
    // recording.
    m_dictationActive = false;
    std::exception_ptr failure;
    try {
        // First, so that nothing starts transcribing the recording meanwhile.
        m_.transcription->reset();
        QCoro::Task<> hiding = _hideIndicator();
        co_await hiding;
        QCoro::Task<QString> stopping = m_.recording->stopRecording();
        const QString path = co_await stopping;
        // A cancelled dictation's file is deleted; a failed delete only logs.
        if (!path.isEmpty() && QFile::exists(path) && !QFile::remove(path))
            AppLogger::error(QStringLiteral("Failed to delete the cancelled recording: ") + path);
        AppLogger::info(QStringLiteral("Dictation cancelled"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        AppLogger::error(QStringLiteral("Cancelling the dictation failed: ") + describeError(failure));
}

QCoro::Task<> VoiceToTextController::_abandon(QString context, std::exception_ptr failure)
{
    const auto self = shared_from_this();
    AppLogger::error(context + describeError(failure));
    m_dictationActive = false;
    QCoro::Task<> hiding = _hideIndicator();
    co_await hiding;
}

QCoro::Task<> VoiceToTextController::_start()
{
    const auto self = shared_from_this();
    // Recording without a model would end, after the whole dictation, in
    // nothing: the user hears it now instead.
    if (m_.isModelLoaded && !m_.isModelLoaded()) {
        QCoro::Task<> refusing = _refuseStart(noModelMessage);
        co_await refusing;
        co_return;
    }
    m_dictationActive = true;
    // Drops any stop deferred by an earlier dictation.
    m_stopWhenStarted = false;
    QCoro::Task<> showing = _showIndicator();
    co_await showing;
    // The status is checked after this returns rather than assumed, since a start can complete
    // without a recording.
    QCoro::Task<> starting = m_.transcription->startRecording();
    co_await starting;
    // A start can end without a recording (the microphone permission was only
    // just granted, say): then no dictation is running, or every later press
    // would be ignored.
    if (m_.recording->state().status != RecordingStatus::recording) {
        AppLogger::info(QStringLiteral("Recording did not start; ready for the next press"));
        m_dictationActive = false;
        m_stopWhenStarted = false;
        QCoro::Task<> hiding = _hideIndicator();
        co_await hiding;
    } else if (std::exchange(m_stopWhenStarted, false) && m_dictationActive) {
        QCoro::Task<> hiding = _hideIndicator();
        co_await hiding;
        QCoro::Task<> stopping = _stopAndTranscribe();
        co_await stopping;
    }
}

QCoro::Task<> VoiceToTextController::startRecording()
{
    const auto self = shared_from_this();
    // Unlike _handlePress, this refuses only an ongoing recording and does not look at the
    // dictation flag.
    if (m_.recording->state().status == RecordingStatus::recording) {
        AppLogger::warning(QStringLiteral("Already recording"));
        co_return;
    }
    std::exception_ptr failure;
    try {
        QCoro::Task<> starting = _start();
        co_await starting;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    QCoro::Task<> abandoning = _abandon(QStringLiteral("Failed to start recording: "), failure);
    co_await abandoning;
}

QCoro::Task<> VoiceToTextController::stopRecording()
{
    const auto self = shared_from_this();
    // Unlike a stop press, this needs only the dictation flag, not the recording status.
    if (!m_dictationActive) {
        AppLogger::warning(QStringLiteral("No dictation to stop"));
        co_return;
    }
    m_dictationActive = false;
    // The latency clock starts here for a stop requested from the window.
    m_sinceStop.start();
    QCoro::Task<> stopping = _stopAndTranscribe();
    co_await stopping;
}

QCoro::Task<> VoiceToTextController::_stopAndTranscribe()
{
    const auto self = shared_from_this();
    QElapsedTimer clock;
    clock.start();
    // If a press, stopRecording or a cut-short end started m_sinceStop, latency counts from then;
    // otherwise it counts from now. Example: the deferred stop in _start never starts m_sinceStop,
    // so its latency counts from this line. Invalidating the stored clock keeps the next dictation
    // from reusing it.
    const QElapsedTimer sinceStop = m_sinceStop.isValid() ? m_sinceStop : clock;
    m_sinceStop.invalidate();
    m_dictationActive = false;
    // Until the text lands the user sees that it is coming: the indicator
    // stays up and the tray says so.
    _setDelivering(+1);
    QCoro::Task<> indicating = _indicateTranscribing();
    co_await indicating;
    std::exception_ptr failure;
    bool noSpeech = false;
    // Set by the callback once the recording is on disk; it stays empty if stopping fails before
    // that point.
    QString kept;
    try {
        // Listed from the moment the recording is on disk: a quit, a logout
        // or a crash before the text lands leaves it for the next start.
        QCoro::Task<DictationTranscript> transcribing =
            m_.transcription->stopRecordingAndTranscribe([this, &kept](const QString &path) {
                kept = path;
                _markPending(path, true);
            });
        const DictationTranscript transcript = co_await transcribing;
        AppLogger::info(QStringLiteral("Transcription completed in %1ms").arg(clock.elapsed()));
        // An empty text means no speech: the file is deleted, not saved or pasted.
        noSpeech = transcript.text.isEmpty();
        if (noSpeech) {
            QCoro::Task<> cleaning = _handleNoSpeech(transcript.recordingPath);
            co_await cleaning;
        } else {
            QCoro::Task<> delivering = _deliver(transcript, clock, sinceStop);
            co_await delivering;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A next dictation started meanwhile has the indicator now.
    if (noSpeech && !failure && !m_dictationActive) {
        QCoro::Task<> telling = _indicateNoSpeech();
        co_await telling;
    } else if (!m_dictationActive) {
        QCoro::Task<> hiding = _hideIndicator();
        co_await hiding;
    }
    // A failure of its own leaves the recording in the browser to try again;
    // one caused by the quit is for the next start.
    if (!kept.isEmpty() && !(failure && m_quitting))
        _markPending(kept, false);
    // Balanced with the +1 above on every path, failures included, so prepareToQuit's wait can
    // end. Just before this, the pending entry is removed, except when a transcription failed
    // while quitting; that one stays listed for the next start.
    _setDelivering(-1);
    if (!failure)
        co_return;
    AppLogger::error(QStringLiteral("Stop and transcribe failed: ") + describeError(failure));
    // A next dictation's recording keeps its own state.
    if (!m_dictationActive)
        m_.transcription->reset();
}

QCoro::Task<> VoiceToTextController::_deliver(DictationTranscript transcript, QElapsedTimer clock,
                                              QElapsedTimer sinceStop)
{
    const auto self = shared_from_this();
    const QString &text = transcript.text;
    // Saved before the output: a text that can be neither pasted nor
    // copied is still in the user's transcripts.
    std::optional<QString> saved;
    // With auto-save on, the transcript is saved before the paste, and a successful save takes it
    // off the pending list at once.
    if (m_autoSaveMode != AutoSaveMode::none) {
        QCoro::Task<std::optional<QString>> saving = _save(transcript);
        saved = co_await saving;
        if (saved)
            _markPending(transcript.recordingPath, false); // safe in the transcripts now
    }
    const qint64 outputStart = clock.elapsed();
    std::exception_ptr outputFailure;
    bool delivered = false;
    try {
        // Consecutive dictations into one field do not stick together.
        const bool spaced = m_.addSpaceAfterDictation && m_.addSpaceAfterDictation();
        // The trailing space is added only when the setting callback exists and returns true.
        QCoro::Task<bool> pasting = m_.output->pasteText(spaced ? text + QLatin1Char(' ') : text);
        delivered = co_await pasting;
        if (delivered)
            AppLogger::info(
                QStringLiteral("Text output completed in %1ms").arg(clock.elapsed() - outputStart));
        else
            AppLogger::warning(QStringLiteral("Text output did not complete"));
    } catch (...) {
        outputFailure = std::current_exception();
    }
    // Only a thrown output failure forces the rescue save. A paste that returns false counts as
    // undelivered, but nothing is saved again.
    if (outputFailure) {
        if (!saved) {
            AppLogger::warning(QStringLiteral("Saving the transcript although auto-save is off: it could not "
                                              "be pasted or copied"));
            QCoro::Task<std::optional<QString>> rescuing = _save(transcript);
            co_await rescuing;
        }
        // The failure still propagates, so _stopAndTranscribe logs it and resets the transcription
        // state.
        std::rethrow_exception(outputFailure);
    }
    // Measured from the stop clock passed in. Example: a stop press 800 ms before this line logs a
    // warning against the 700 ms budget; that warning appears even when nothing was delivered.
    const qint64 latency = sinceStop.elapsed();
    if (delivered)
        AppLogger::info(QStringLiteral("Stop to text: %1ms").arg(latency));
    if (latency > latencyBudgetMs)
        AppLogger::warning(
            QStringLiteral("Total latency %1ms exceeds budget of %2ms").arg(latency).arg(latencyBudgetMs));
    if (delivered && m_callbacks.onTextDelivered)
        m_callbacks.onTextDelivered(std::chrono::milliseconds(latency));
}

// Tells the user why no recording began: the callback first, then the indicator's message, but
// only when the main window is not visible.
QCoro::Task<> VoiceToTextController::_refuseStart(QString reason)
{
    const auto self = shared_from_this();
    AppLogger::warning(QStringLiteral("Dictation not started: ") + reason);
    m_dictationActive = false;
    if (m_callbacks.onStartRefused)
        m_callbacks.onStartRefused(reason);
    if (!m_.indicator)
        co_return;
    std::optional<QString> failure;
    try {
        bool mainWindowVisible = false;
        if (m_.isMainWindowVisible) {
            QCoro::Task<bool> asking = m_.isMainWindowVisible();
            mainWindowVisible = co_await asking;
        }
        // Over the main window the window says it.
        if (!mainWindowVisible) {
            QCoro::Task<bool> telling = m_.indicator->showMessage(reason);
            co_await telling;
        }
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (failure)
        AppLogger::warning(QStringLiteral("Failed to show why the dictation did not start: ") + *failure);
}

void VoiceToTextController::_setDelivering(int change)
{
    // Counted: a dictation may start, and stop, while the previous one's
    // text is still on its way.
    const bool before = m_deliveries > 0;
    m_deliveries += change;
    const bool now = m_deliveries > 0;
    // Fires only when the count crosses zero. Example: 0→1 reports true, 1→2 and 2→1 report
    // nothing, and 1→0 reports false.
    if (now != before && m_callbacks.onDelivering)
        m_callbacks.onDelivering(now);
}

QCoro::Task<> VoiceToTextController::_indicateTranscribing()
{
    // Switches only an indicator already on screen; _showIndicator leaves it hidden while the main
    // window is visible.
    if (!m_.indicator || !m_.indicator->isVisible())
        co_return;
    const auto self = shared_from_this();
    std::optional<QString> failure;
    try {
        QCoro::Task<bool> switching = m_.indicator->showTranscribing();
        co_await switching;
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (failure)
        AppLogger::warning(QStringLiteral("Failed to show transcribing in the indicator: ") + *failure);
}

QCoro::Task<> VoiceToTextController::_indicateNoSpeech()
{
    if (!m_.indicator)
        co_return;
    const auto self = shared_from_this();
    // No panel up: the main window was on screen and tells it there (the
    // no-speech callback).
    if (!m_.indicator->isVisible()) {
        QCoro::Task<> hiding = _hideIndicator();
        co_await hiding;
        co_return;
    }
    std::optional<QString> failure;
    try {
        QCoro::Task<bool> telling = m_.indicator->showMessage(noSpeechMessage);
        co_await telling;
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (!failure)
        co_return;
    AppLogger::warning(QStringLiteral("Failed to show the no-speech message: ") + *failure);
    QCoro::Task<> hiding = _hideIndicator();
    co_await hiding;
}

// Saves as a live recording named after the last path part of the recording file, or "recording"
// when there is no path. A zero or negative duration is passed as unknown; for example, 4500 ms
// becomes 4.5 seconds.
QCoro::Task<std::optional<QString>> VoiceToTextController::_save(DictationTranscript transcript)
{
    const auto self = shared_from_this();
    const std::optional<QString> recordingPath =
        transcript.recordingPath.isEmpty() ? std::nullopt : std::optional<QString>(transcript.recordingPath);
    const QString sourceName =
        recordingPath ? recordingPath->section(QLatin1Char('/'), -1) : QStringLiteral("recording");
    const double seconds = transcript.duration.count() / 1000.0;
    const std::optional<double> duration = seconds > 0 ? std::optional<double>(seconds) : std::nullopt;
    std::optional<QString> saved;
    std::optional<QString> failure;
    QString reason;
    try {
        QCoro::Task<QString> saving =
            m_.files->saveTranscription(transcript.text, sourceName, TranscriptionFileSource::liveRecording,
                                        duration, transcript.confidence);
        saved = co_await saving;
    } catch (...) {
        failure = describeError(std::current_exception());
        reason = ErrorForUser::reason(std::current_exception());
    }
    // A failure returns nullopt instead of throwing. That is how _deliver knows whether a rescue
    // save is needed after an output failure.
    if (failure) {
        AppLogger::error(QStringLiteral("Failed to save transcription: ") + *failure);
        // The text still goes out; the window says it is not in the transcripts.
        m_.transcription->reportSaveFailure(QStringLiteral("Transcript not saved: ") + reason);
        co_return std::nullopt;
    }
    AppLogger::info(QStringLiteral("Transcription saved to: ") + *saved);
    if (m_callbacks.onTranscriptionSaved)
        m_callbacks.onTranscriptionSaved(*saved, recordingPath);
    co_return saved;
}

// A missing file is skipped; the no-speech callback runs either way.
QCoro::Task<> VoiceToTextController::_handleNoSpeech(QString recordingPath)
{
    if (!recordingPath.isEmpty() && QFile::exists(recordingPath)) {
        if (QFile::remove(recordingPath))
            AppLogger::info(QStringLiteral("Deleted empty recording file: ") + recordingPath);
        else
            AppLogger::error(QStringLiteral("Failed to delete empty recording file: ") + recordingPath);
    }
    if (m_callbacks.onNoSpeechDetected)
        m_callbacks.onNoSpeechDetected();
    co_return;
}

// Shown only when the main window is not visible. Its label is the registered hotkey, or the
// default when none is held. Failures here only warn, so they never stop a dictation.
QCoro::Task<> VoiceToTextController::_showIndicator()
{
    if (!m_.indicator)
        co_return;
    const auto self = shared_from_this();
    std::optional<QString> failure;
    try {
        bool mainWindowVisible = false;
        if (m_.isMainWindowVisible) {
            QCoro::Task<bool> asking = m_.isMainWindowVisible();
            mainWindowVisible = co_await asking;
        }
        if (!mainWindowVisible) {
            QCoro::Task<bool> showing = m_.indicator->showTopCenter();
            co_await showing;
            QCoro::Task<bool> naming =
                m_.indicator->setHotkey(m_.hotkeys->registeredHotkey().value_or(defaultHotkey));
            co_await naming;
        }
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (failure)
        AppLogger::warning(QStringLiteral("Failed to show floating indicator: ") + *failure);
}

QCoro::Task<> VoiceToTextController::_hideIndicator()
{
    if (!m_.indicator)
        co_return;
    const auto self = shared_from_this();
    std::optional<QString> failure;
    try {
        QCoro::Task<bool> hiding = m_.indicator->hide();
        co_await hiding;
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (failure)
        AppLogger::warning(QStringLiteral("Failed to hide floating indicator: ") + *failure);
}

// Runs on every recording state change. An error ends the dictation, a cut-short recording gets
// finished, and otherwise the volume level feeds a visible indicator.
void VoiceToTextController::_onRecordingState(const RecordingState &state)
{
    if (state.status == RecordingStatus::error) {
        AppLogger::error(QStringLiteral("Recording error: ") + state.errorMessage.value_or(QString()));
        m_dictationActive = false;
        _hideIndicator();
    } else if (state.status == RecordingStatus::recording && m_dictationActive &&
               m_.recording->isCutShort()) {
        // The recording ended early (microphone gone, disk full): the user
        // already sees why; what was recorded is transcribed as after a stop.
        m_dictationActive = false;
        const std::weak_ptr<VoiceToTextController> weak = weak_from_this();
        // The zero-delay timer moves the stop out of the listener notification onto the event
        // loop. The weak pointer drops it if the controller is gone by then.
        QTimer::singleShot(0, [weak] {
            if (const auto self = weak.lock())
                self->_finishCutShortDictation();
        });
    } else if (state.status == RecordingStatus::recording && m_.indicator && m_.indicator->isVisible()) {
        m_.indicator->updateVolume({state.volumeLevel});
    }
}

QCoro::Task<> VoiceToTextController::_finishCutShortDictation()
{
    const auto self = shared_from_this();
    // Latency for a cut-short dictation counts from the moment this deferred call runs.
    m_sinceStop.start();
    // The recording may have ended between the notification and this call; then there is nothing
    // to stop, and only the indicator goes.
    if (m_.recording->state().status != RecordingStatus::recording) {
        QCoro::Task<> hiding = _hideIndicator();
        co_await hiding;
        co_return;
    }
    QCoro::Task<> stopping = _stopAndTranscribe();
    co_await stopping;
}

void VoiceToTextController::_onTranscriptionState(const TranscriptionState &state)
{
    // Only errors matter here: they clear the dictation flag so the next press starts anew.
    if (state.status != TranscriptionStatus::error)
        return;
    AppLogger::error(QStringLiteral("Transcription error: ") + state.errorMessage.value_or(QString()));
    m_dictationActive = false;
}

void VoiceToTextController::_markPending(const QString &recordingPath, bool pending)
{
    // Without a pending list nothing is tracked. A failed write only warns, and the dictation goes
    // on.
    if (!m_.pending)
        return;
    const bool written = pending ? m_.pending->add(recordingPath) : m_.pending->remove(recordingPath);
    if (!written)
        AppLogger::warning(QStringLiteral("Could not update the list of unfinished dictations"));
}

// Marks quitting, stops a live recording and lists it as pending without transcribing it. It then
// polls every 20 ms while deliveries are outstanding, for at most grace. Example: with a grace of
// 2000 ms and one delivery that never ends, it returns after about 2 s and logs one left.
// m_quitting makes that delivery's failure keep its recording listed.
QCoro::Task<> VoiceToTextController::prepareToQuit(std::chrono::milliseconds grace)
{
    const auto self = shared_from_this();
    m_quitting = true;
    if (m_dictationActive && m_.recording->state().status == RecordingStatus::recording) {
        m_dictationActive = false;
        std::optional<QString> failure;
        try {
            QCoro::Task<QString> stopping = m_.recording->stopRecording();
            const QString path = co_await stopping;
            _markPending(path, true);
            AppLogger::info(QStringLiteral("Recording kept for the next start: ") + path);
        } catch (...) {
            failure = describeError(std::current_exception());
        }
        if (failure)
            AppLogger::error(QStringLiteral("Failed to finish the recording before quitting: ") + *failure);
        QCoro::Task<> hiding = _hideIndicator();
        co_await hiding;
    }
    QElapsedTimer waited;
    waited.start();
    if (m_deliveries > 0)
        AppLogger::info(
            QStringLiteral("Waiting for %1 dictation(s) to land before quitting").arg(m_deliveries));
    while (m_deliveries > 0 && waited.elapsed() < grace.count()) {
        QCoro::Task<> pausing = delay(std::chrono::milliseconds(20));
        co_await pausing;
    }
    if (m_deliveries > 0)
        AppLogger::warning(QStringLiteral("%1 dictation(s) left for the next start").arg(m_deliveries));
}

QCoro::Task<> VoiceToTextController::mainWindowHidden()
{
    // Acts only while recording, so hiding the window in the middle of a dictation keeps its state
    // on screen.
    if (m_.recording->state().status != RecordingStatus::recording)
        co_return;
    const auto self = shared_from_this();
    QCoro::Task<> showing = _showIndicator();
    co_await showing;
}

QCoro::Task<bool> VoiceToTextController::changeHotkey(QString hotkey)
{
    // Thrown inside the coroutine, so it reaches whoever awaits the task. After this point, errors
    // are caught and reported as false.
    if (!m_initialized)
        throw StateError(QStringLiteral("Controller not initialized"));
    const auto self = shared_from_this();
    AppLogger::info(QStringLiteral("Changing voice-to-text hotkey to: ") + hotkey);
    std::optional<QString> failure;
    bool registered = false;
    try {
        // An unchanged hotkey returns true without being released and taken again.
        if (m_hotkeyRegistered && m_.hotkeys->registeredHotkey() == hotkey)
            co_return true; // already ours (a fallback just stored, say)
        // The old hotkey is released before the new one is tried, so a refused new hotkey leaves
        // none held and m_hotkeyRegistered false.
        if (m_hotkeyRegistered) {
            if (const auto current = m_.hotkeys->registeredHotkey()) {
                QCoro::Task<bool> releasing = m_.hotkeys->unregisterHotkey(*current);
                co_await releasing;
            }
            m_hotkeyRegistered = false;
        }
        QCoro::Task<bool> registering = _registerReporting(hotkey);
        registered = co_await registering;
        m_hotkeyRegistered = registered;
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (failure) {
        AppLogger::error(QStringLiteral("Failed to change hotkey: ") + *failure);
        co_return false;
    }
    co_return registered;
}

void VoiceToTextController::_unsubscribe()
{
    if (m_recordingListener)
        m_.recording->removeListener(m_recordingListener);
    if (m_transcriptionListener)
        m_.transcription->removeListener(m_transcriptionListener);
    // Zero means no listener. Resetting the ids makes a second call, from dispose and then the
    // destructor, remove nothing.
    m_recordingListener = 0;
    m_transcriptionListener = 0;
}

// The hotkey manager and the output service belong to their own registry
// entries: a rebuilt controller (another auto-save mode, say) registers its
// hotkey on the same manager, so only this controller's hotkey is released.
QCoro::Task<> VoiceToTextController::dispose()
{
    // The callbacks write to the registry that is going away; a registration
    // or delivery still running finishes without telling it.
    m_callbacks = {};
    // Set even before initialization completes. initialize checks it after each await, and
    // _registerFallback checks it before each candidate.
    m_disposed = true;
    if (!m_initialized)
        co_return; // an initialization still running sees the flag and lets go
    const auto self = shared_from_this();
    // Listeners go first, so no state change reaches the controller while the hotkey is released.
    _unsubscribe();
    m_initialized = false;
    QCoro::Task<> releasing = _releaseHotkey();
    co_await releasing;
}

QCoro::Task<> VoiceToTextController::_releaseHotkey()
{
    // The flag is cleared before awaiting, so a second call during the release does nothing; the
    // manager is asked for whatever hotkey it currently holds.
    if (!m_hotkeyRegistered)
        co_return;
    const auto self = shared_from_this();
    m_hotkeyRegistered = false;
    std::optional<QString> failure;
    try {
        if (const auto current = m_.hotkeys->registeredHotkey()) {
            QCoro::Task<bool> releasing = m_.hotkeys->unregisterHotkey(*current);
            co_await releasing;
        }
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (failure)
        AppLogger::warning(QStringLiteral("Failed to unregister hotkey: ") + *failure);
}
