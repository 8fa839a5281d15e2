/*
 * Shared plumbing for the settings pages. A registry listener copies each published SettingsState
 * into m_settings and emits changed. updateAndNotify runs a store and then the message to the main
 * window as a coroutine the caller does not await.
 */
#include "settings_page_base.h"

#include "features/settings/providers/settings_providers.h"
#include "shared/providers/app_providers.h"
#include "shared/providers/window_providers.h"

SettingsPageBase::SettingsPageBase(Registry &registry, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
{
    m_subscription = m_registry.listen<SettingsState>(
        settingsNotifierProvider,
        [this](const std::optional<SettingsState> &, const SettingsState &state) {
            m_settings = state;
            emit changed();
        },
        true);
}

// Running steps holding alive() see false from here on and can stop before touching the page.
SettingsPageBase::~SettingsPageBase()
{
    *m_alive = false;
}

std::shared_ptr<SettingsNotifier> SettingsPageBase::holder()
{
    return m_registry.read(settingsNotifierProvider.notifier);
}

std::shared_ptr<InterWindowNotifier> SettingsPageBase::mainWindow()
{
    // Only a secondary window has a main window to tell; the main window's own panel gets null.
    if (!m_registry.read(isSecondaryWindowProvider))
        return nullptr;
    return m_registry.read(interWindowNotifierProvider);
}

void SettingsPageBase::updateAndNotify(std::function<QCoro::Task<>(SettingsNotifier &)> update,
                                       InterWindowNotifier::Change change)
{
    // Holds what it needs itself: the page may go while the step runs.
    [](std::shared_ptr<SettingsNotifier> settings, std::shared_ptr<InterWindowNotifier> mainWindow,
       std::function<QCoro::Task<>(SettingsNotifier &)> update,
       InterWindowNotifier::Change change) -> QCoro::Task<> {
        // The message is sent only after the store finishes, and is skipped when there is no main
        // window. The callers return before either step completes.
        QCoro::Task<> storing = update(*settings);
        co_await storing;
        if (mainWindow) {
            QCoro::Task<bool> telling = mainWindow->notifySettingsChanged(change);
            co_await telling;
        }
    }(holder(), mainWindow(), std::move(update), change);
}
