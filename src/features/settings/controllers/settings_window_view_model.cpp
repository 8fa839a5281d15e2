/*
 * Mirrors three registry states into QML properties: the current page, the latest validation and
 * the app version carried by the settings. Each listener stores the new value and emits the
 * matching signal. Page changes go only through the registry, so selectPage and showInitialPage
 * call setState on the menu provider and the first listener then updates m_page. Extra warnings
 * from the pages are kept here and appended to the validation's own in warnings().
 */
#include "settings_window_view_model.h"

#include "features/settings/providers/settings_menu_provider.h"
#include "features/settings/providers/settings_providers.h"
#include "shared/utils/app_logger.h"

SettingsWindowViewModel::SettingsWindowViewModel(Registry &registry, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
{
    m_pageSubscription = m_registry.listen<SettingsMenuItem>(
        settingsMenuItemProvider,
        [this](const std::optional<SettingsMenuItem> &, SettingsMenuItem page) {
            m_page = page;
            emit pageChanged();
        },
        true);
    m_validationSubscription = m_registry.listen<SettingsValidation>(
        settingsValidationProvider,
        [this](const std::optional<SettingsValidation> &, const SettingsValidation &validation) {
            m_validation = validation;
            emit validationChanged();
        },
        true);
    // The version shares validationChanged with the banners; an unchanged version returns early,
    // so other settings edits do not re-emit it.
    m_settingsSubscription = m_registry.listen<SettingsState>(
        settingsNotifierProvider,
        [this](const std::optional<SettingsState> &, const SettingsState &settings) {
            if (settings.appVersion == m_appVersion)
                return;
            m_appVersion = settings.appVersion;
            emit validationChanged();
        },
        true);
}

void SettingsWindowViewModel::selectPage(Page page)
{
    // Page and SettingsMenuItem list the same six pages in the same order, so the cast maps them
    // by position, e.g. Page::Model to SettingsMenuItem::model.
    const auto item = static_cast<SettingsMenuItem>(page);
    if (item != m_page)
        m_registry.setState(settingsMenuItemProvider, item);
}

void SettingsWindowViewModel::showInitialPage(const QString &name)
{
    AppLogger::info(QStringLiteral("Settings window initialized with tab: ") +
                    (name.isEmpty() ? QStringLiteral("none") : name));
    // An empty or unrecognised name leaves the current page as it is; only the log line records
    // it.
    if (const std::optional<SettingsMenuItem> page = settingsMenuItemForName(name))
        m_registry.setState(settingsMenuItemProvider, *page);
}

void SettingsWindowViewModel::setExtraWarnings(const QStringList &warnings)
{
    // Equal lists return early, so repeated identical warnings from a page do not emit
    // validationChanged.
    if (warnings == m_extraWarnings)
        return;
    m_extraWarnings = warnings;
    emit validationChanged();
}
