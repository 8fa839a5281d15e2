#include "app_providers.h"

#include "shared/utils/app_logger.h"
#include "shared/utils/private_files.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

const Provider<std::shared_ptr<QSettings>> sharedPreferencesProvider{
    "sharedPreferencesProvider", [](Ref &) -> std::shared_ptr<QSettings> {
        throw AppException(QStringLiteral("sharedPreferencesProvider must be overridden"));
    }};

const Provider<AppConfig *> appConfigProvider{"appConfigProvider",
                                              [](Ref &) { return &AppConfig::instance(); }};

const Provider<bool> isSecondaryWindowProvider{"isSecondaryWindowProvider", [](Ref &) { return false; }};

namespace {

std::shared_ptr<QSettings> openPreferences()
{
    // Within one process every QSettings on the same file shares one cache, so
    // both windows see each other's writes; sync() re-reads the file.
    auto preferences = std::make_shared<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                   QStringLiteral("Quillet"), QStringLiteral("Quillet"));
    // The settings hold the user's dictionary. Qt writes the file anew on
    // each save but keeps the mode of the one it replaces: start it private.
    const QString file = preferences->fileName();
    if (PrivateFiles::makeFolder(QFileInfo(file).path()))
        PrivateFiles::createFile(file);
    return preferences;
}

} // namespace

QString keepUnreadablePreferences(const QString &fileName)
{
    const QString copy = fileName + QStringLiteral(".unreadable-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (QFile::exists(copy) || QFile::copy(fileName, copy)) {
        AppLogger::warning(
            QStringLiteral("The preferences file %1 could not be read; a copy is kept as %2 and "
                           "the defaults are used")
                .arg(fileName, copy));
        return copy;
    }
    AppLogger::warning(QStringLiteral("The preferences file %1 could not be read, nor copied aside; the "
                                      "defaults are used")
                           .arg(fileName));
    return {};
}

std::shared_ptr<QSettings> loadPreferences()
{
    std::shared_ptr<QSettings> preferences = openPreferences();
    (void)preferences->allKeys(); // status() is known only once the file is parsed
    if (preferences->status() == QSettings::NoError)
        return preferences;
    // Qt would write its partial reading over the file at the next save: keep
    // the user's file first, then start from an empty one.
    keepUnreadablePreferences(preferences->fileName());
    preferences->clear();
    preferences->sync();
    preferences.reset();
    return openPreferences(); // a new object: the old one keeps its error status
}
