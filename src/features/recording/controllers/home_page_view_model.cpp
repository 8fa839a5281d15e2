/*
 * Turns the registry's recording, transcription, microphone, hotkey and expanded-view entries into
 * the home page's properties, and forwards the page's buttons to recording actions. The
 * constructor subscribes to each entry. Each listener stores its latest value in a member and
 * sends only the grouped signals (levels, recording, layout, controls, error message) whose inputs
 * moved. The getters then work out what to show on every read, through the HomePageRules functions
 * and the local shown() mappings. Without start or stop actions supplied, clicks go to the
 * registry's voice-to-text controller. Asynchronous actions run as detached coroutines that log
 * their failures.
 */
#include "home_page_view_model.h"

#include "core/audio/recorder_providers.h"
#include "features/recording/providers/expanded_view_provider.h"
#include "features/recording/providers/recording_providers.h"
#include "features/settings/providers/settings_providers.h"
#include "features/transcription/providers/transcription_providers.h"
#include "features/workflow/providers/voice_to_text_providers.h"
#include "shared/providers/window_providers.h"
#include "shared/utils/app_logger.h"
#include "shared/utils/hotkey_format.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

using namespace HomePageRules;

namespace {

// Each shown() maps a core enum onto the page's own enum; the trailing return covers any value
// outside the listed cases.
HomePageViewModel::RecordingStatus shown(::RecordingStatus status)
{
    using Shown = HomePageViewModel::RecordingStatus;
    switch (status) {
    case ::RecordingStatus::idle:
        return Shown::Idle;
    case ::RecordingStatus::recording:
        return Shown::Recording;
    case ::RecordingStatus::processing:
        return Shown::Processing;
    case ::RecordingStatus::completed:
        return Shown::Completed;
    case ::RecordingStatus::error:
        return Shown::Error;
    }
    return Shown::Idle;
}

HomePageViewModel::TranscriptionStatus shown(::TranscriptionStatus status)
{
    using Shown = HomePageViewModel::TranscriptionStatus;
    switch (status) {
    case ::TranscriptionStatus::idle:
        return Shown::Idle;
    case ::TranscriptionStatus::recording:
        return Shown::Recording;
    case ::TranscriptionStatus::transcribing:
        return Shown::Transcribing;
    case ::TranscriptionStatus::completed:
        return Shown::Completed;
    case ::TranscriptionStatus::error:
        return Shown::Error;
    }
    return Shown::Idle;
}

HomePageViewModel::WaveformContent shown(HomePageRules::WaveformContent content)
{
    using Shown = HomePageViewModel::WaveformContent;
    switch (content) {
    case HomePageRules::WaveformContent::oscilloscope:
        return Shown::Oscilloscope;
    case HomePageRules::WaveformContent::levelHistory:
        return Shown::LevelHistory;
    case HomePageRules::WaveformContent::transcriptArea:
        return Shown::TranscriptArea;
    case HomePageRules::WaveformContent::transcriptLine:
        return Shown::TranscriptLine;
    case HomePageRules::WaveformContent::transcribing:
        return Shown::Transcribing;
    }
    return Shown::Oscilloscope;
}

HomePageViewModel::PrimaryAction shown(HomePageRules::PrimaryAction action)
{
    using Shown = HomePageViewModel::PrimaryAction;
    switch (action) {
    case HomePageRules::PrimaryAction::none:
        return Shown::None;
    case HomePageRules::PrimaryAction::grantMicrophone:
        return Shown::GrantMicrophone;
    case HomePageRules::PrimaryAction::start:
        return Shown::Start;
    case HomePageRules::PrimaryAction::stop:
        return Shown::Stop;
    }
    return Shown::None;
}

} // namespace

HomePageViewModel::HomePageViewModel(Registry &registry, RecordingActions actions, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
    , m_actions(std::move(actions))
{
    // The fallback applies only when both actions are missing; a caller that supplies just one
    // leaves the other empty, and _run then ignores that button.
    if (!m_actions.startRecording && !m_actions.stopRecording)
        _useVoiceToTextController();
    m_recordingSubscription = registry.listen<RecordingState>(
        recordingNotifierProvider,
        [this](const std::optional<RecordingState> &previous, const RecordingState &state) {
            _onRecording(previous, state);
        },
        true);
    m_transcriptionSubscription = registry.listen<TranscriptionState>(
        transcriptionNotifierProvider,
        [this](const std::optional<TranscriptionState> &, const TranscriptionState &state) {
            _onTranscription(state);
        },
        true);
    m_permissionSubscription = registry.listen<AsyncValue<QString>>(
        microphoneStatusProvider,
        [this](const std::optional<AsyncValue<QString>> &, const AsyncValue<QString> &permission) {
            // Not yet known and failed both count as not granted.
            const std::optional<QString> word = permission.value();
            // With no value yet, or a failed lookup, granted is left unknown; missing is true only
            // when the word equals the no-microphone constant, because an empty optional never
            // compares equal.
            m_microphoneGranted =
                word ? std::optional<bool>(*word == QLatin1String(MicrophonePermission::authorized))
                     : std::nullopt;
            m_microphoneMissing = word == QLatin1String(MicrophonePermission::noMicrophone);
            emit controlsChanged();
            emit errorMessageChanged();
        },
        true);
    m_hotkeySubscription = registry.listen<HotkeyStatus>(
        hotkeyStatusProvider,
        [this](const std::optional<HotkeyStatus> &, const HotkeyStatus &status) {
            // For example, an inactive hotkey with problem "in use" gives "Hotkey <shown> is not
            // active: in use."; an inactive hotkey without a problem gives no text.
            const QString shown = HotkeyFormat::formatHotkeyForDisplay(status.hotkey);
            m_hotkey = status.active ? shown : QString();
            m_hotkeyProblem = !status.active && !status.problem.isEmpty()
                                  ? QStringLiteral("Hotkey %1 is not active: %2.").arg(shown, status.problem)
                                  : QString();
            emit controlsChanged();
        },
        true);
    m_hotkeyNoticeSubscription = registry.listen<std::optional<QString>>(
        hotkeyNoticeProvider,
        [this](const std::optional<std::optional<QString>> &, const std::optional<QString> &notice) {
            m_hotkeyNotice = notice.value_or(QString());
            emit controlsChanged();
        },
        true);
    m_expandedSubscription = registry.listen<bool>(
        expandedViewProvider,
        [this](const std::optional<bool> &, bool expanded) {
            m_expanded = expanded;
            emit layoutChanged();
            emit controlsChanged();
        },
        true);
    // The upload view model is a child of the page, so it is destroyed with it; its busy flag is
    // mirrored once here and again after each changed signal.
    m_upload = new UploadViewModel(registry, this);
    connect(m_upload, &UploadViewModel::changed, this, [this] { setUploadBusy(m_upload->busy()); });
    setUploadBusy(m_upload->busy());
}

HomePageViewModel::~HomePageViewModel() = default;

void HomePageViewModel::_useVoiceToTextController()
{
    // A failure to build the controller is only logged; the actions below are still installed and
    // read the provider again on each click.
    try {
        // Watched, so the controller (and the global hotkey) lives while the page does.
        m_controllerSubscription = m_registry.listen<std::shared_ptr<VoiceToTextController>>(
            voiceToTextControllerProvider, [](const std::optional<std::shared_ptr<VoiceToTextController>> &,
                                              const std::shared_ptr<VoiceToTextController> &) {});
    } catch (const std::exception &error) {
        AppLogger::error(QStringLiteral("No voice-to-text controller"), error);
    }
    // The controller is read at each click: a rebuilt one replaces the old.
    m_actions.startRecording = [this]() -> QCoro::Task<> {
        const std::shared_ptr<VoiceToTextController> controller =
            m_registry.read(voiceToTextControllerProvider);
        QCoro::Task<> starting = controller->startRecording();
        co_await starting;
    };
    m_actions.stopRecording = [this]() -> QCoro::Task<> {
        const std::shared_ptr<VoiceToTextController> controller =
            m_registry.read(voiceToTextControllerProvider);
        QCoro::Task<> stopping = controller->stopRecording();
        co_await stopping;
    };
}

void HomePageViewModel::_onRecording(const std::optional<RecordingState> &previous,
                                     const RecordingState &state)
{
    m_recording = state;
    // update() returns whether the level history changed, and only then is the signal sent.
    if (m_history.update(state))
        emit levelHistoryChanged();
    // Levels are sent on the first state, or when the volume or the samples differ.
    if (!previous || previous->volumeLevel != state.volumeLevel ||
        previous->audioSamples != state.audioSamples)
        emit levelsChanged();
    const bool statusChanged = !previous || previous->status != state.status;
    // The || short-circuits, so previous is read only when statusChanged is false, which needs
    // previous to be present.
    if (statusChanged || previous->errorMessage != state.errorMessage) {
        emit recordingChanged();
        emit errorMessageChanged();
    }
    // A start looks for the microphone afresh; the page's own view of it
    // (shown before any start) is renewed with it.
    if (statusChanged && previous && m_microphoneMissing)
        m_registry.invalidate(microphoneStatusProvider);
    if (statusChanged) {
        emit layoutChanged();
        emit controlsChanged();
    }
    // A message is shown only when present and different from the previous one, so repeated states
    // carrying the same message show it once; the first state's message is always shown.
    const std::optional<QString> before = previous ? previous->infoMessage : std::nullopt;
    if (state.infoMessage && state.infoMessage != before)
        emit infoMessageShown(*state.infoMessage);
}

QString HomePageViewModel::errorMessage() const
{
    QStringList messages;
    // A recording error takes the place of the no-microphone text, and that text shows only while
    // idle.
    if (m_recording.errorMessage)
        messages.append(*m_recording.errorMessage);
    else if (m_microphoneMissing && m_recording.status == ::RecordingStatus::idle)
        messages.append(QString::fromLatin1(noMicrophoneMessage));
    // A completed transcription carries one only when its transcript could
    // not be saved.
    if (m_transcription.status == ::TranscriptionStatus::completed && m_transcription.errorMessage)
        messages.append(*m_transcription.errorMessage);
    // For example, a recording error together with an unsaved transcript gives two lines.
    return messages.join(QLatin1Char('\n'));
}

HomePageViewModel::RecordingStatus HomePageViewModel::recordingStatus() const
{
    return shown(m_recording.status);
}

HomePageViewModel::TranscriptionStatus HomePageViewModel::transcriptionStatus() const
{
    return shown(m_transcription.status);
}

void HomePageViewModel::_onTranscription(const TranscriptionState &state)
{
    // The transcription state also mirrors the recording's level and time;
    // the page shows only its status and text.
    const bool shown =
        state.status != m_transcription.status || state.transcribedText != m_transcription.transcribedText;
    const bool noteChanged = state.errorMessage != m_transcription.errorMessage;
    m_transcription = state;
    // errorMessage() reads both the status and the note, so a change in either refreshes it.
    if (noteChanged || shown)
        emit errorMessageChanged();
    if (!shown)
        return;
    emit transcriptionChanged();
    emit layoutChanged();
}

WaveformInputs HomePageViewModel::_waveformInputs() const
{
    WaveformInputs inputs;
    inputs.recording = m_recording.status;
    inputs.transcription = m_transcription.status;
    inputs.hasTranscript = !transcribedText().isEmpty();
    inputs.expanded = m_expanded;
    return inputs;
}

HomePageViewModel::WaveformContent HomePageViewModel::waveformContent() const
{
    return shown(HomePageRules::waveformContent(_waveformInputs()));
}

qreal HomePageViewModel::waveformHeight() const
{
    return waveformHeightFor(_waveformInputs());
}

void HomePageViewModel::setAvailableHeight(qreal height)
{
    // Heights that qFuzzyCompare treats as equal send nothing.
    if (qFuzzyCompare(height, m_availableHeight))
        return;
    m_availableHeight = height;
    emit layoutChanged();
}

bool HomePageViewModel::expandedLayout() const
{
    return showsExpandedLayout(m_expanded, m_availableHeight);
}

ControlBar HomePageViewModel::_controlBar() const
{
    // Rebuilt on every read from the five stored inputs; nothing is cached.
    return controlBar(
        {m_recording.status, m_uploadBusy, m_microphoneGranted, m_expanded, m_microphoneMissing});
}

HomePageViewModel::PrimaryAction HomePageViewModel::primaryAction() const
{
    return shown(_controlBar().primaryAction);
}

void HomePageViewModel::setUploadBusy(bool busy)
{
    if (busy == m_uploadBusy)
        return;
    m_uploadBusy = busy;
    emit controlsChanged();
}

void HomePageViewModel::_run(const char *what, const std::function<QCoro::Task<>()> &action)
{
    // An empty action makes the button do nothing.
    if (!action)
        return;
    // The holders publish their own failures; only the log needs this one.
    [](std::function<QCoro::Task<>()> run, QString name) -> QCoro::Task<> {
        try {
            QCoro::Task<> running = run();
            co_await running;
        } catch (const std::exception &error) {
            AppLogger::error(QStringLiteral("Failed to %1").arg(name), error);
        }
    }(action, QLatin1String(what));
}

void HomePageViewModel::startRecording()
{
    _run("start recording", m_actions.startRecording);
}

void HomePageViewModel::stopRecording()
{
    _run("stop recording", m_actions.stopRecording);
}

QCoro::Task<> HomePageViewModel::requestMicrophonePermission()
{
    // Guards the code after the await in case the page is destroyed while the request is pending.
    QPointer<HomePageViewModel> self(this);
    try {
        const std::shared_ptr<AudioRecorder> recorder = m_registry.read(audioRecorderProvider);
        QCoro::Task<bool> asking = recorder->requestMicrophonePermission();
        co_await asking; // the answer counts only as the permission entry reports it
    } catch (const std::exception &error) {
        AppLogger::error(QStringLiteral("Failed to request microphone permission"), error);
    }
    // Runs whether the request succeeded or threw, so the permission entry is read again either
    // way.
    if (self)
        m_registry.invalidate(microphoneStatusProvider);
}

void HomePageViewModel::grantMicrophone()
{
    // Runs on by itself; the permission entry publishes the outcome.
    QCoro::Task<> asking = requestMicrophonePermission();
    Q_UNUSED(asking);
}

void HomePageViewModel::openSettings()
{
    // When settings are enabled and openSettingsWindow returns false, the page is asked to show
    // its own settings panel.
    if (settingsEnabled() && !openSettingsWindow(m_registry))
        emit settingsPanelRequested();
}

void HomePageViewModel::openHotkeySettings()
{
    if (settingsEnabled())
        openSettingsWindow(m_registry, QStringLiteral("hotkey"));
}

void HomePageViewModel::dismissHotkeyNotice()
{
    // Told once; a later window does not repeat it.
    m_registry.setState(hotkeyNoticeProvider, std::optional<QString>());
}

void HomePageViewModel::toggleExpanded()
{
    // The listener on expandedViewProvider updates m_expanded and sends the signals; nothing here
    // changes local state.
    m_registry.read(expandedViewProvider.notifier)->toggle();
}

void HomePageViewModel::copyToClipboard(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}
