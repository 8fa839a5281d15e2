#pragma once

#include "core/whisper/model_manager.h"
#include "core/whisper/whisper_service.h"
#include "features/initialization/models/initialization_state.h"
#include "features/settings/providers/settings_notifier.h"
#include "shared/registry/state_notifier.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// Replaces the model in use by another one chosen in the settings, without
// ever leaving the application with a setting, a recogniser and a menu that
// disagree: the chosen model is fetched, verified and loaded first, and only
// once it is in use does the selected model change. A switch that fails keeps
// the previous model selected and in use (loaded again when the recogniser
// had already let it go) and publishes why, for the model page; the start-up
// state, and with it the main window and the tray, never hears of it.
//
// In the main window it loads into the recogniser itself. In the settings
// window, which has no recogniser, it fetches and verifies, then hands the
// model to the main window and takes the stored setting back once that
// window uses it. Create it with std::make_shared: a running switch keeps its
// notifier alive until it ends.
class ModelSwitchNotifier
    : public StateNotifier<InitializationState>
    , public std::enable_shared_from_this<ModelSwitchNotifier> {
public:
    // The settings window's way to the main window's recogniser: none once
    // the model is in use there, otherwise why not.
    using MainWindowSwitch = std::function<QCoro::Task<std::optional<QString>>(QString model)>;
    // What the main window's registry hears of the recogniser.
    struct RecogniserEvents {
        std::function<void()> modelInUse; // the chosen model is loaded
        std::function<void()> modelLost;  // neither the chosen nor the previous one is
    };

    // The main window's switch.
    ModelSwitchNotifier(std::shared_ptr<ModelManager> models, std::shared_ptr<SettingsNotifier> settings,
                        std::shared_ptr<WhisperService> whisper, RecogniserEvents events = {});
    // The settings window's switch.
    ModelSwitchNotifier(std::shared_ptr<ModelManager> models, std::shared_ptr<SettingsNotifier> settings,
                        MainWindowSwitch mainWindow);

    // The model of the running or the last switch.
    const std::optional<QString> &target() const { return m_target; }
    bool isRunning() const { return m_running; }

    // Publishes each step, then "ready" or the error ("Failed to initialize
    // model: <error>"). Returns none once `model` is in use and selected,
    // otherwise the error's text form. A switch asked for while one runs is
    // refused. Never throws.
    QCoro::Task<std::optional<QString>> switchTo(QString model);
    // The last switch again.
    QCoro::Task<> retry();
    // Back to idle after a failure the user has seen.
    void dismissError();

private:
    // None, or the failure's text form.
    QCoro::Task<std::optional<QString>> _run(QString model);
    QCoro::Task<std::optional<QString>> _fetch(QString model);
    QCoro::Task<std::optional<QString>> _load(QString model);
    QCoro::Task<std::optional<QString>> _select(QString model);
    bool _isInUse(const QString &model) const;
    void _publish(InitializationState next);

    std::shared_ptr<ModelManager> m_models;
    std::shared_ptr<SettingsNotifier> m_settings;
    std::shared_ptr<WhisperService> m_whisper;
    RecogniserEvents m_events;
    MainWindowSwitch m_mainWindow;
    std::optional<QString> m_target;
    bool m_running = false;
};
