#include "initialization_view_model.h"

#include "features/initialization/providers/initialization_providers.h"

InitializationViewModel::InitializationViewModel(Registry &registry, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
{
    m_subscription = registry.listen<InitializationState>(
        initializationNotifierProvider,
        [this](const std::optional<InitializationState> &, const InitializationState &state) {
            m_state = state;
            emit changed();
        },
        true);
}

QString InitializationViewModel::screen() const
{
    switch (m_state.status) {
    case InitializationStatus::idle:
    case InitializationStatus::ready:
        return QStringLiteral("home");
    case InitializationStatus::error:
        return QStringLiteral("error");
    default:
        return QStringLiteral("initializing");
    }
}

void InitializationViewModel::retry()
{
    // Its failure is published as the error state again.
    m_registry.read(initializationNotifierProvider.notifier)->retry();
}
