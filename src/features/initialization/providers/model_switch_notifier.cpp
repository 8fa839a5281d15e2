#include "model_switch_notifier.h"

#include "features/initialization/providers/initialization_notifier.h"
#include "shared/utils/app_logger.h"

#include <QFileInfo>

namespace {

// Ends the running flag however the switch ends, should a step throw after all.
struct RunningScope {
    bool &running;
    ~RunningScope() { running = false; }
};

} // namespace

ModelSwitchNotifier::ModelSwitchNotifier(std::shared_ptr<ModelManager> models,
                                         std::shared_ptr<SettingsNotifier> settings,
                                         std::shared_ptr<WhisperService> whisper, RecogniserEvents events)
    : StateNotifier<InitializationState>(InitializationState{})
    , m_models(std::move(models))
    , m_settings(std::move(settings))
    , m_whisper(std::move(whisper))
    , m_events(std::move(events))
{}

ModelSwitchNotifier::ModelSwitchNotifier(std::shared_ptr<ModelManager> models,
                                         std::shared_ptr<SettingsNotifier> settings,
                                         MainWindowSwitch mainWindow)
    : StateNotifier<InitializationState>(InitializationState{})
    , m_models(std::move(models))
    , m_settings(std::move(settings))
    , m_mainWindow(std::move(mainWindow))
{}

void ModelSwitchNotifier::_publish(InitializationState next)
{
    if (next.status != InitializationStatus::downloadingModel)
        next.downloadDetail.reset();
    setState(std::move(next)); // nothing once replaced
}

bool ModelSwitchNotifier::_isInUse(const QString &model) const
{
    if (!m_whisper || !m_whisper->isModelLoaded())
        return false;
    // By file name, as the start-up sequence tells its model.
    const std::optional<ModelInfo> info = m_models->modelInfo(model);
    return info && QFileInfo(m_whisper->loadedModelPath().value_or(QString())).fileName() == info->fileName;
}

QCoro::Task<std::optional<QString>> ModelSwitchNotifier::switchTo(QString model)
{
    if (m_running) {
        AppLogger::warning(QStringLiteral("Model switch to %1 refused: switching to %2")
                               .arg(model, m_target.value_or(QString())));
        co_return QStringLiteral("Already switching to ") + m_target.value_or(QString());
    }
    const auto self = shared_from_this();
    m_running = true;
    const RunningScope scope{m_running};
    m_target = model;
    AppLogger::info(QStringLiteral("Switching model to: ") + model);
    QCoro::Task<std::optional<QString>> running = _run(model);
    const std::optional<QString> failure = co_await running;
    m_running = false; // before the outcome: its listeners may start the next switch
    if (!failure) {
        AppLogger::info(QStringLiteral("Model in use: ") + model);
        _publish(state().copyWith(QStringLiteral("Ready"), InitializationStatus::ready, {}, 1.0));
        co_return std::nullopt;
    }
    AppLogger::error(QStringLiteral("Model switch to %1 failed").arg(model), *failure);
    _publish(state().copyWith(QStringLiteral("Error"), InitializationStatus::error,
                              QStringLiteral("Failed to initialize model: ") + *failure));
    co_return failure;
}

QCoro::Task<> ModelSwitchNotifier::retry()
{
    if (!m_target)
        co_return;
    QCoro::Task<std::optional<QString>> again = switchTo(*m_target);
    co_await again;
}

void ModelSwitchNotifier::dismissError()
{
    if (!m_running && state().status == InitializationStatus::error)
        _publish(InitializationState{});
}

QCoro::Task<std::optional<QString>> ModelSwitchNotifier::_run(QString model)
{
    // Already in use (the previous model, after a switch away from it
    // failed): nothing to fetch or load, the setting follows at once.
    if (_isInUse(model)) {
        QCoro::Task<std::optional<QString>> selecting = _select(model);
        co_return co_await selecting;
    }
    _publish(InitializationState{});
    QCoro::Task<std::optional<QString>> fetching = _fetch(model);
    const std::optional<QString> unavailable = co_await fetching;
    if (unavailable)
        co_return unavailable;
    // The main window's switch stops with its window; the settings window's
    // goes on after that window has closed: the user chose the model.
    if (m_whisper && !mounted())
        co_return QStringLiteral("The window closed");

    _publish(state().copyWith(QStringLiteral("Initializing Quillet"), InitializationStatus::loadingModel, {},
                              1.0));
    if (m_mainWindow) {
        QCoro::Task<std::optional<QString>> handing = m_mainWindow(model);
        const std::optional<QString> refused = co_await handing;
        if (refused)
            co_return refused;
        // The main window has stored it: this window takes the record back.
        QCoro::Task<> reloading = m_settings->loadSettings();
        co_await reloading;
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> loading = _load(model);
    const std::optional<QString> unusable = co_await loading;
    if (unusable)
        co_return unusable;
    QCoro::Task<std::optional<QString>> selecting = _select(model);
    co_return co_await selecting;
}

QCoro::Task<std::optional<QString>> ModelSwitchNotifier::_fetch(QString model)
{
    // The start-up sequence without a recogniser: check, download when
    // missing, verify. Its steps are this switch's, its end is not.
    const auto candidate = std::make_shared<InitializationNotifier>(model, m_models, nullptr, nullptr);
    const int listener = candidate->addListener([this](const InitializationState &step) {
        if (step.status != InitializationStatus::ready && step.status != InitializationStatus::error)
            _publish(step);
    });
    std::exception_ptr failure;
    try {
        QCoro::Task<> fetching = candidate->initialize();
        co_await fetching;
    } catch (...) {
        failure = std::current_exception();
    }
    candidate->removeListener(listener);
    if (failure)
        co_return describeError(failure);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> ModelSwitchNotifier::_load(QString model)
{
    // The recogniser holds one model: loading lets the previous one go.
    const std::optional<QString> previous = m_whisper->loadedModelPath();
    std::optional<QString> failure;
    try {
        QCoro::Task<bool> loading = m_whisper->loadModel(m_models->getModelPath(model));
        if (!co_await loading)
            failure = AppException(QStringLiteral("Failed to load model into WhisperService")).toString();
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (!failure) {
        if (m_events.modelInUse)
            m_events.modelInUse();
        co_return std::nullopt;
    }
    if (!previous || m_whisper->loadedModelPath() == previous)
        co_return failure;
    AppLogger::info(QStringLiteral("Loading the previous model again: ") + *previous);
    std::optional<QString> lost;
    try {
        QCoro::Task<bool> restoring = m_whisper->loadModel(*previous);
        if (!co_await restoring)
            lost = QStringLiteral("refused");
    } catch (...) {
        lost = describeError(std::current_exception());
    }
    if (lost) {
        AppLogger::error(QStringLiteral("The previous model could not be loaded again"), *lost);
        if (m_events.modelLost)
            m_events.modelLost();
    }
    co_return failure;
}

QCoro::Task<std::optional<QString>> ModelSwitchNotifier::_select(QString model)
{
    // The stored record first: the settings window stores changes (the
    // theme) it does not announce, and saving this window's copy would undo
    // them.
    QCoro::Task<> reloading = m_settings->loadSettings();
    co_await reloading;
    QCoro::Task<> storing = m_settings->updateModel(model);
    co_await storing;
    if (m_settings->state().selectedModel != model)
        co_return QStringLiteral("Invalid model: ") + model; // the holder logged why
    co_return std::nullopt;
}
