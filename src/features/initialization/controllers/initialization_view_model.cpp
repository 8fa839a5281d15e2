#include "initialization_view_model.h"

#include "features/initialization/providers/initialization_providers.h"

InitializationViewModel::InitializationViewModel(Registry &registry, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
{}

void InitializationViewModel::start()
{
    m_subscription = m_registry.listen<InitializationState>(
        initializationNotifierProvider,
        [this](const std::optional<InitializationState> &, const InitializationState &state) { show(state); },
        true);
}

void InitializationViewModel::show(const InitializationState &state)
{
    m_state = state;
    emit changed();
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
    default:
        return Screen::InitializingScreen;
    }
}

void InitializationViewModel::retry()
{
    // Its failure is published as the error state again.
    m_registry.read(initializationNotifierProvider.notifier)->retry();
}
