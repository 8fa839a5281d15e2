/*
 * Bridges ControlBusService to the main application held by AppEntry. The constructor installs the
 * handlers at once, and each one resolves the application and its controller when it is called, so
 * calls made before the start are logged and dropped. Once mainAppStarted fires, or at once if the
 * application already exists, _attach listens to the recording, transcription, delivery and upload
 * providers. It republishes the status word whenever one of them changes.
 */
#include "external_control.h"

#include "app/app_entry.h"
#include "features/recording/providers/recording_providers.h"
#include "features/transcription/providers/transcription_providers.h"
#include "features/upload/providers/upload_providers.h"
#include "features/workflow/providers/voice_to_text_providers.h"
#include "host/linux/control_bus_service.h"
#include "shared/utils/app_logger.h"

ExternalControl::ExternalControl(AppEntry &entry, ControlBusService &service, QObject *parent)
    : QObject(parent)
    , m_entry(entry)
    , m_service(service)
{
    ControlBusService::Handlers handlers;
    // Each verb passes a member-function pointer, with the name used only for logging.
    handlers.toggle = [this] { _drive("toggle", &VoiceToTextController::toggle); };
    handlers.start = [this] { _drive("start", &VoiceToTextController::start); };
    handlers.stop = [this] { _drive("stop", &VoiceToTextController::stop); };
    handlers.cancel = [this] { _drive("cancel", &VoiceToTextController::cancel); };
    handlers.activate = [this] {
        if (QuilletApp *app = m_entry.mainApp())
            app->state().showMainWindow();
    };
    handlers.status = [this] { return _status(); };
    m_service.setHandlers(std::move(handlers));
    // Connecting before the check covers both orders: an application that starts later reaches
    // _attach through the signal, and one already running reaches it directly.
    connect(&m_entry, &AppEntry::mainAppStarted, this, &ExternalControl::_attach);
    if (m_entry.mainApp())
        _attach();
}

ExternalControl::~ExternalControl()
{
    // Clears the handlers so the service no longer calls lambdas that capture this.
    m_service.setHandlers({});
}

QString ExternalControl::statusWord(RecordingStatus recording, TranscriptionStatus transcription,
                                    bool dictationTextOnItsWay, bool fileBusy)
{
    // Recording outranks everything: a file being transcribed during a recording still reports
    // "recording".
    if (recording == RecordingStatus::recording)
        return QStringLiteral("recording");
    // For example, a stopped dictation whose text is still being delivered, with recording back to
    // idle, reports "processing".
    if (recording == RecordingStatus::processing || transcription == TranscriptionStatus::transcribing ||
        dictationTextOnItsWay || fileBusy)
        return QStringLiteral("processing");
    return QStringLiteral("idle");
}

void ExternalControl::_attach()
{
    Registry &registry = m_entry.mainApp()->registry();
    m_recording = registry.listen<RecordingState>(
        recordingNotifierProvider,
        [this](const std::optional<RecordingState> &, const RecordingState &) { _publish(); });
    m_transcription = registry.listen<TranscriptionState>(
        transcriptionNotifierProvider,
        [this](const std::optional<TranscriptionState> &, const TranscriptionState &) { _publish(); });
    m_delivering = registry.listen<bool>(dictationDeliveringProvider,
                                         [this](const std::optional<bool> &, bool) { _publish(); });
    m_upload = registry.listen<UploadState>(
        uploadNotifierProvider, [this](const std::optional<UploadState> &previous, const UploadState &state) {
            // Upload changes publish only on the first value or when busy flips, not on every
            // other change of the upload state.
            if (!previous || previous->isBusy() != state.isBusy())
                _publish();
        });
    // Publishing once here makes the status current right after attaching, before any provider
    // changes.
    _publish();
}

void ExternalControl::_publish()
{
    m_service.publishStatus(_status());
}

QString ExternalControl::_status() const
{
    QuilletApp *app = m_entry.mainApp();
    if (!app)
        return QStringLiteral("idle");
    Registry &registry = app->registry();
    // A notifier that is not built yet counts as idle or not busy; its state is read only once
    // isBuilt reports it exists. The delivery flag is read unguarded.
    const RecordingStatus recording = registry.isBuilt(recordingNotifierProvider.notifier)
                                          ? registry.read(recordingNotifierProvider).status
                                          : RecordingStatus::idle;
    const TranscriptionStatus transcription = registry.isBuilt(transcriptionNotifierProvider.notifier)
                                                  ? registry.read(transcriptionNotifierProvider).status
                                                  : TranscriptionStatus::idle;
    const bool delivering = registry.read(dictationDeliveringProvider);
    const bool fileBusy =
        registry.isBuilt(uploadNotifierProvider.notifier) && registry.read(uploadNotifierProvider).isBusy();
    return statusWord(recording, transcription, delivering, fileBusy);
}

std::shared_ptr<VoiceToTextController> ExternalControl::_controller() const
{
    QuilletApp *app = m_entry.mainApp();
    if (!app)
        return nullptr;
    // A controller that cannot be produced is logged and treated like an application that has not
    // started.
    try {
        return app->registry().read(voiceToTextControllerProvider);
    } catch (const std::exception &error) {
        AppLogger::error(QStringLiteral("No voice-to-text controller"), error);
        return nullptr;
    }
}

void ExternalControl::_drive(const char *name, QCoro::Task<> (VoiceToTextController::*verb)())
{
    // The controller is fetched anew for each call, so the handlers never hold it between calls.
    const std::shared_ptr<VoiceToTextController> controller = _controller();
    if (!controller) {
        AppLogger::info(QStringLiteral("Control call %1 ignored: Quillet is still starting").arg(name));
        return;
    }
    (controller.get()->*verb)(); // runs on by itself; it keeps the controller alive
}
