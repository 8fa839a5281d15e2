#include "app_providers.h"

const Provider<std::shared_ptr<QSettings>> sharedPreferencesProvider{
    "sharedPreferencesProvider", [](Ref &) -> std::shared_ptr<QSettings> {
        throw AppException(QStringLiteral("sharedPreferencesProvider must be overridden"));
    }};

const Provider<AppConfig *> appConfigProvider{"appConfigProvider",
                                              [](Ref &) { return &AppConfig::instance(); }};

const Provider<bool> isSecondaryWindowProvider{"isSecondaryWindowProvider", [](Ref &) { return false; }};

std::shared_ptr<QSettings> loadPreferences()
{
    // Within one process every QSettings on the same file shares one cache, so
    // both windows see each other's writes; sync() re-reads the file.
    return std::make_shared<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillet"),
                                       QStringLiteral("Quillet"));
}
