/*
 * Turns the stored settings into the short texts of the Overview page's status cards, and carries
 * out the page's two actions: opening another page and resetting. The name helpers are static and
 * read nothing but their arguments. The card getters read settings() from SettingsPageBase, which
 * emits changed whenever the settings holder publishes a new state.
 */
#include "general_page_view_model.h"

#include "features/settings/controllers/audio_page_view_model.h"
#include "features/settings/controllers/settings_reset.h"
#include "features/settings/providers/settings_menu_provider.h"
#include "shared/utils/hotkey_format.h"

GeneralPageViewModel::GeneralPageViewModel(Registry &registry, QObject *parent)
    : SettingsPageBase(registry, parent)
{}

// Any other id, including "general" and the empty string, falls through to "General".
QString GeneralPageViewModel::domainName(const QString &domainId)
{
    if (domainId == QLatin1String("software"))
        return QStringLiteral("Software Engineering");
    if (domainId == QLatin1String("medical"))
        return QStringLiteral("Medical");
    if (domainId == QLatin1String("legal"))
        return QStringLiteral("Legal");
    if (domainId == QLatin1String("manufacturing"))
        return QStringLiteral("Manufacturing");
    if (domainId == QLatin1String("engineering"))
        return QStringLiteral("Engineering");
    return QStringLiteral("General");
}

QString GeneralPageViewModel::modelSummary(const QString &model, const QString &language)
{
    // Only the first letter is raised, so "base" becomes "Base". An empty model stays empty, so an
    // empty model with "en" gives " (English)".
    const QString name = model.isEmpty() ? model : model.left(1).toUpper() + model.mid(1);
    // Only "en" gets a name; any other code, such as "auto", is shown as stored, giving "Base
    // (auto)".
    const QString shownLanguage = language == QLatin1String("en") ? QStringLiteral("English") : language;
    return QStringLiteral("%1 (%2)").arg(name, shownLanguage);
}

QString GeneralPageViewModel::themeName(const QString &mode)
{
    if (mode == QLatin1String("light"))
        return QStringLiteral("Light");
    if (mode == QLatin1String("dark"))
        return QStringLiteral("Dark");
    return QStringLiteral("System");
}

void GeneralPageViewModel::openPage(int page)
{
    // Numbers outside the menu's range from overview to about are ignored, so no out-of-range enum
    // value is ever stored.
    if (page >= int(SettingsMenuItem::overview) && page <= int(SettingsMenuItem::about))
        registry().setState(settingsMenuItemProvider, static_cast<SettingsMenuItem>(page));
}

void GeneralPageViewModel::resetToDefaults()
{
    resetSettingsAndNotify(holder(), mainWindow());
}

QString GeneralPageViewModel::microphone() const
{
    const QString name = settings().selectedMicrophoneName;
    // Both an empty name and the stored default value read as the drop-down's default label.
    return name.isEmpty() || name == QLatin1String(AudioPageViewModel::defaultValue)
               ? QString::fromLatin1(AudioPageViewModel::defaultLabel)
               : name;
}

QString GeneralPageViewModel::hotkey() const
{
    return HotkeyFormat::formatHotkeyForDisplay(settings().hotkey);
}
