#pragma once

#include "core/vad/silero_vad_service.h"
#include "core/whisper/model_manager.h"
#include "core/whisper/whisper_service.h"
#include "features/initialization/models/initialization_state.h"
#include "shared/registry/state_notifier.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

// Makes the selected model available: checks it, downloads it when missing,
// verifies it, readies voice detection and loads it into the recogniser,
// publishing each step. A notifier the registry has replaced stops quietly at
// its next step. Create it with std::make_shared: a running sequence keeps
// its notifier alive until it ends.
class InitializationNotifier
    : public StateNotifier<InitializationState>
    , public std::enable_shared_from_this<InitializationNotifier> {
public:
    // Removes recordings cut off by a crash; none in a window that must not
    // touch recordings (the settings window).
    using OrphanCleanup = std::function<QCoro::Task<>()>;

    // Without `whisper` (and voice detection) the notifier only fetches and
    // verifies the model file, and is ready then: the settings window's mode.
    // Ready from the start when the recogniser holds the model already (a
    // switch has just loaded it): there is nothing to do, and whoever shows
    // readiness sees the model in use.
    InitializationNotifier(QString modelId, std::shared_ptr<ModelManager> models,
                           std::shared_ptr<WhisperService> whisper,
                           std::shared_ptr<SileroVadService> voiceDetection,
                           OrphanCleanup cleanUpOrphans = {});

    const QString &modelId() const { return m_modelId; }
    // Whether the recogniser holds this notifier's model already.
    bool isLoaded() const;

    // Fails (after publishing the error) when a step fails while mounted.
    QCoro::Task<> initialize();
    QCoro::Task<> retry();

private:
    void _publish(InitializationState next);
    bool _isLoadedModel(const QString &path) const;

    QString m_modelId;
    std::shared_ptr<ModelManager> m_models;
    std::shared_ptr<WhisperService> m_whisper;
    std::shared_ptr<SileroVadService> m_voiceDetection;
    OrphanCleanup m_cleanUpOrphans;
};
