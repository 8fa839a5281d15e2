/*
 * Maps settings pages to the keys the page area uses, and maps initial page names, ignoring case,
 * to pages; several names fold into the Additional page and unknown names map to none.
 */
#include "settings_menu_item.h"

QString settingsPageKey(SettingsMenuItem item)
{
    switch (item) {
    case SettingsMenuItem::overview:
        return QStringLiteral("overview");
    case SettingsMenuItem::audio:
        return QStringLiteral("audio");
    case SettingsMenuItem::model:
        return QStringLiteral("model");
    case SettingsMenuItem::transcription:
        return QStringLiteral("transcription");
    case SettingsMenuItem::additional:
        return QStringLiteral("additional");
    case SettingsMenuItem::about:
        return QStringLiteral("about");
    }
    // Reached only for a value outside the six enumerators, such as one cast from an integer; it
    // falls back to the overview key.
    return QStringLiteral("overview");
}

std::optional<SettingsMenuItem> settingsMenuItemForName(const QString &name)
{
    // Lower-cased once so "Audio" and "AUDIO" both match; an empty name matches nothing and yields
    // none.
    const QString lower = name.toLower();
    if (lower == QLatin1String("general") || lower == QLatin1String("overview"))
        return SettingsMenuItem::overview;
    if (lower == QLatin1String("audio"))
        return SettingsMenuItem::audio;
    if (lower == QLatin1String("model"))
        return SettingsMenuItem::model;
    if (lower == QLatin1String("transcription"))
        return SettingsMenuItem::transcription;
    if (lower == QLatin1String("hotkey") || lower == QLatin1String("appearance") ||
        lower == QLatin1String("advanced") || lower == QLatin1String("additional"))
        return SettingsMenuItem::additional;
    if (lower == QLatin1String("about"))
        return SettingsMenuItem::about;
    return std::nullopt;
}
