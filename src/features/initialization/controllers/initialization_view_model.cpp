/*
 * Adapts either the start-up notifier or the model-switch notifier for QML. start() subscribes to
 * the notifier that the source picks, and each state it receives is stored by show(). An error
 * state also computes the download hint, then changed() fires so that every property is read
 * again. status() and screen() map the stored status, and retry() goes to the same notifier that
 * start() listens to.
 */
#include "initialization_view_model.h"

#include "core/whisper/whisper_providers.h"
#include "features/initialization/models/download_figures.h"
#include "features/initialization/providers/initialization_providers.h"
#include "shared/utils/app_logger.h"

InitializationViewModel::InitializationViewModel(Registry &registry, QObject *parent, Source source)
    : QObject(parent)
    , m_registry(registry)
    , m_source(source)
{}

void InitializationViewModel::start()
{
    // The cast gives both branches of the conditional one type, because the two providers are of
    // different types.
    m_subscription = m_registry.listen<InitializationState>(
        m_source == Source::startUp
            ? static_cast<const TypedProvider<InitializationState> &>(initializationNotifierProvider)
            : modelSwitchNotifierProvider,
        [this](const std::optional<InitializationState> &, const InitializationState &state) { show(state); },
        true);
}

void InitializationViewModel::show(const InitializationState &state)
{
    m_state = state;
    // The hint is computed only on error, because it reads the notifier and the model catalog;
    // other states keep the last hint.
    if (state.status == InitializationStatus::error)
        m_downloadHint = _downloadHint();
    emit changed();
}

QString InitializationViewModel::_downloadHint() const
{
    QString hint = QStringLiteral("Make sure you have an internet connection\nand sufficient storage space");
    // Any failure while reading the notifier or the catalog is logged and leaves the hint without
    // a size, so the view never fails. For example, a 148,000,000-byte model appends " (148 MB)".
    try {
        const QString model =
            m_source == Source::startUp
                ? m_registry.read(initializationNotifierProvider.notifier)->modelId()
                : m_registry.read(modelSwitchNotifierProvider.notifier)->target().value_or(QString());
        // When the catalog has no entry for the model, the hint keeps its base text.
        if (const std::optional<ModelInfo> info = m_registry.read(modelManagerProvider)->modelInfo(model))
            hint += QStringLiteral(" (%1)").arg(DownloadFigures::formatBytes(info->sizeBytes));
    } catch (const std::exception &error) {
        AppLogger::warning(QStringLiteral("No model size for the download hint"), error);
    }
    return hint;
}

InitializationViewModel::Status InitializationViewModel::status() const
{
    switch (m_state.status) {
    case InitializationStatus::idle:
        return Status::Idle;
    case InitializationStatus::checkingModel:
        return Status::CheckingModel;
    case InitializationStatus::downloadingModel:
        return Status::DownloadingModel;
    case InitializationStatus::verifyingModel:
        return Status::VerifyingModel;
    case InitializationStatus::loadingModel:
        return Status::LoadingModel;
    case InitializationStatus::ready:
        return Status::Ready;
    case InitializationStatus::error:
        return Status::Error;
    }
    // Reached only for a value outside the enumeration, which falls back to idle.
    return Status::Idle;
}

InitializationViewModel::Screen InitializationViewModel::screen() const
{
    switch (m_state.status) {
    case InitializationStatus::idle:
    case InitializationStatus::ready:
        return Screen::HomeScreen;
    case InitializationStatus::error:
        return Screen::ErrorScreen;
    // Checking, downloading, verifying and loading all show the initializing screen.
    default:
        return Screen::InitializingScreen;
    }
}

void InitializationViewModel::retry()
{
    // Its failure is published as the error state again.
    if (m_source == Source::modelSwitch)
        m_registry.read(modelSwitchNotifierProvider.notifier)->retry();
    else
        m_registry.read(initializationNotifierProvider.notifier)->retry();
}
