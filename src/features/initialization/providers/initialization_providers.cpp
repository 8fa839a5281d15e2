#include "initialization_providers.h"

#include "core/vad/vad_providers.h"
#include "core/whisper/whisper_providers.h"
#include "features/settings/providers/settings_providers.h"
#include "shared/providers/app_providers.h"
#include "shared/utils/app_logger.h"

#include <QTimer>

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
        auto notifier = std::make_shared<InitializationNotifier>(model, models, whisper, voiceDetection);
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
