#include "initialization_providers.h"

#include "core/vad/vad_providers.h"
#include "core/whisper/whisper_providers.h"
#include "features/recording/providers/recordings_providers.h"
#include "features/settings/providers/settings_providers.h"
#include "shared/providers/app_providers.h"
#include "shared/providers/window_providers.h"
#include "shared/utils/app_logger.h"

#include <QTimer>

namespace {

// Recordings cut off by a crash: the ones with audio are repaired, the empty
// ones removed. A failure here is logged and does not keep the model from
// loading.
QCoro::Task<> cleanUpRecordings(std::shared_ptr<RecordingsListingService> recordings, Registry *registry)
{
    std::optional<RecordingsListingService::OrphanCleanup> done;
    std::optional<QString> failure;
    try {
        QCoro::Task<RecordingsListingService::OrphanCleanup> cleaning =
            recordings->deleteOrphanedRecordings();
        done = co_await cleaning;
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (failure)
        AppLogger::warning(QStringLiteral("Orphaned recordings not cleaned up: ") + *failure);
    // A list read before the clean-up still shows the files as they were.
    if (done && done->repaired + done->deleted > 0)
        registry->invalidate(recordingsListProvider);
}

} // namespace

const StateProvider<bool> modelLoadedProvider{"modelLoadedProvider", [](Ref &) { return false; }};

const NotifierProvider<InitializationNotifier> initializationNotifierProvider{
    "initializationNotifierProvider", [](Ref &ref) {
        auto models = ref.watch(modelManagerProvider);
        const bool secondaryWindow = ref.watch(isSecondaryWindowProvider);
        // The settings window only fetches and verifies a model: the one
        // recogniser is the main window's, which loads the model when told.
        std::shared_ptr<WhisperService> whisper;
        std::shared_ptr<SileroVadService> voiceDetection;
        if (!secondaryWindow) {
            whisper = ref.watch(whisperServiceProvider);
            voiceDetection = ref.watch(sileroVadServiceProvider);
        }
        const QString model = ref.select(
            settingsNotifierProvider, [](const SettingsState &settings) { return settings.selectedModel; });
        AppLogger::info(QStringLiteral("Creating InitializationNotifier with model: ") + model);
        // Only the main window touches the recordings.
        InitializationNotifier::OrphanCleanup cleanUpOrphans;
        if (!secondaryWindow) {
            cleanUpOrphans = [recordings = ref.watch(recordingsListingServiceProvider),
                              registry = &ref.registry()] { return cleanUpRecordings(recordings, registry); };
        }
        auto notifier =
            std::make_shared<InitializationNotifier>(model, models, whisper, voiceDetection, cleanUpOrphans);
        // Idle says nothing: a notifier rebuilt over a loaded model never starts.
        const int listener =
            notifier->addListener([registry = &ref.registry()](const InitializationState &state) {
                if (state.status != InitializationStatus::idle)
                    registry->setState(modelLoadedProvider, state.status == InitializationStatus::ready);
            });
        ref.onDispose([weak = std::weak_ptr<InitializationNotifier>(notifier), listener] {
            if (auto gone = weak.lock())
                gone->removeListener(listener);
        });
        if (whisper && !whisper->isModelLoaded()) {
            // After the current task: the stored settings may still replace
            // this notifier with one for another model.
            QTimer::singleShot(0, [weak = std::weak_ptr<InitializationNotifier>(notifier), model] {
                auto current = weak.lock();
                if (!current || !current->mounted())
                    return;
                AppLogger::info(QStringLiteral("Auto-starting initialization for model: ") + model);
                current->initialize(); // its failure is published as the error state
            });
        }
        return notifier;
    }};

const Provider<std::optional<QString>> readyModelProvider{
    "readyModelProvider", [](Ref &ref) -> std::optional<QString> {
        const bool ready = ref.watch(initializationNotifierProvider).status == InitializationStatus::ready;
        // Selected too: a switch that has just loaded its model selects it,
        // and the notifier built for it is ready as its predecessor was.
        const QString model = ref.select(
            settingsNotifierProvider, [](const SettingsState &settings) { return settings.selectedModel; });
        return ready ? std::optional<QString>(model) : std::nullopt;
    }};

const NotifierProvider<ModelSwitchNotifier> modelSwitchNotifierProvider{
    "modelSwitchNotifierProvider", [](Ref &ref) {
        auto models = ref.watch(modelManagerProvider);
        auto settings = ref.read(settingsNotifierProvider.notifier);
        if (ref.watch(isSecondaryWindowProvider)) {
            return std::make_shared<ModelSwitchNotifier>(
                models, settings, [mainWindow = ref.watch(interWindowNotifierProvider)](QString model) {
                    return mainWindow->switchModel(std::move(model));
                });
        }
        // A switch may end after its registry (the quit frees the recogniser).
        const auto standing = std::make_shared<bool>(true);
        ref.onDispose([standing] { *standing = false; });
        ModelSwitchNotifier::RecogniserEvents events;
        // A start-up that failed has left dictation off: a model now in use
        // turns it on.
        events.modelInUse = [standing, registry = &ref.registry()] {
            if (*standing)
                registry->setState(modelLoadedProvider, true);
        };
        // Nothing loaded any more: the start-up sequence takes over, with its
        // screen and its retry.
        events.modelLost = [standing, registry = &ref.registry()] {
            if (*standing)
                registry->invalidate(initializationNotifierProvider.notifier);
        };
        return std::make_shared<ModelSwitchNotifier>(models, settings, ref.watch(whisperServiceProvider),
                                                     std::move(events));
    }};
