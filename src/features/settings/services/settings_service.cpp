/*
 * Reads and writes the settings record as one JSON text under a single preferences key. On load it
 * migrates the older voice-detection keys, and it checks a record field by field. Loading never
 * throws. A missing key gives the defaults with the system language. A value of the wrong type,
 * bad JSON or a non-object gives the plain defaults, after keepUnreadablePreferences is called
 * with the store's file name. Saving and clearing both end in _commit, which syncs the store and
 * reports whether it took the change.
 */
#include "settings_service.h"

#include "core/whisper/model_catalog.h"
#include "shared/providers/app_providers.h"
#include "shared/utils/app_exception.h"
#include "shared/utils/app_logger.h"
#include "shared/utils/hotkey_format.h"
#include "shared/utils/log_text.h"
#include "shared/utils/system_locale.h"
#include "shared/utils/whisper_languages.h"

#include <QJsonDocument>

#include <algorithm>

namespace {

// Keys of older layouts. Any one of them present triggers migration, and all three are removed
// from the result.
const char *const legacyKeys[] = {"enableVAD", "vadThreshold", "vadSilenceDurationMs"};

} // namespace

SettingsService::SettingsService(std::shared_ptr<QSettings> preferences)
    : m_preferences(std::move(preferences))
{}

// No awaiting happens inside, so the task's result is ready as soon as it runs.
QCoro::Task<SettingsState> SettingsService::loadSettings()
{
    co_return _load();
}

SettingsState SettingsService::_load()
{
    try {
        // The other window may have written since: read the file again.
        m_preferences->sync();
        const QVariant stored = m_preferences->value(QLatin1String(preferencesKey));
        // An invalid QVariant means the key is absent, as on a first launch. This is the only path
        // that takes the system's language.
        if (!stored.isValid()) {
            const QString language = SystemLocale::getWhisperLanguageCode();
            AppLogger::info(QStringLiteral("No saved settings found, using system language: ") + language);
            return SettingsState{}.copyWith([&](SettingsState &s) { s.selectedLanguage = language; });
        }
        // Each throw here lands in the catch below, so every unreadable form of the value ends as
        // the defaults.
        if (stored.typeId() != QMetaType::QString)
            throw AppException(QStringLiteral("The stored settings are not a text"));
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(stored.toString().toUtf8(), &parseError);
        if (parseError.error != QJsonParseError::NoError)
            throw AppException(QStringLiteral("The stored settings are not JSON: ") +
                               parseError.errorString());
        if (!document.isObject())
            throw AppException(QStringLiteral("The stored settings are not a JSON object"));
        return SettingsState::fromJson(migrate(document.object()));
    } catch (const std::exception &error) {
        AppLogger::error(QStringLiteral("Failed to load settings, using defaults"), error);
        // The next save replaces the stored record: keep what the user had.
        keepUnreadablePreferences(m_preferences->fileName());
        // Unlike the missing-key case, these defaults keep the default language rather than the
        // system's.
        return SettingsState{};
    }
}

QJsonObject SettingsService::migrate(const QJsonObject &stored)
{
    QJsonObject migrated = stored;
    // A record without legacy keys is returned unchanged, so migrating an already migrated record
    // is a no-op.
    if (std::none_of(std::begin(legacyKeys), std::end(legacyKeys),
                     [&](const char *key) { return migrated.contains(QLatin1String(key)); }))
        return migrated;
    const QJsonValue threshold = migrated.value(QStringLiteral("vadThreshold"));
    // An existing voiceDetectionSensitivity wins over the old threshold, and a non-numeric
    // threshold is not converted but still removed below. Example: vadThreshold 0.3 gives
    // sensitivity 0.7; vadThreshold 1.4 gives -0.4, clamped to 0.0.
    if (!migrated.contains(QStringLiteral("voiceDetectionSensitivity")) && threshold.isDouble()) {
        const double sensitivity = std::clamp(1.0 - threshold.toDouble(), 0.0, 1.0);
        migrated.insert(QStringLiteral("voiceDetectionSensitivity"), sensitivity);
        AppLogger::info(QStringLiteral("Migrated vadThreshold (%1) -> voiceDetectionSensitivity (%2)")
                            .arg(formatReal(threshold.toDouble()), formatReal(sensitivity)));
    }
    for (const char *key : legacyKeys)
        migrated.remove(QLatin1String(key));
    return migrated;
}

bool SettingsService::_commit(const char *what)
{
    // The sync flushes the pending write or removal. Any status other than NoError turns the
    // operation into false, with a warning naming the store's file.
    m_preferences->sync();
    if (m_preferences->status() != QSettings::NoError) {
        AppLogger::warning(QStringLiteral("The preferences store did not take the %1 (%2)")
                               .arg(QLatin1String(what), m_preferences->fileName()));
        return false;
    }
    return true;
}

QCoro::Task<bool> SettingsService::saveSettings(SettingsState settings)
{
    try {
        // The full record is serialised for storage first. The copy that is logged has only its
        // custom prompt passed through LogText::shown.
        const QString json = settings.toJson();
        AppLogger::debug(QStringLiteral("Saving settings - autoIncreaseVolume: ") +
                         (settings.autoIncreaseVolume ? QStringLiteral("true") : QStringLiteral("false")));
        // The custom prompt is the user's own words: the log shows only what
        // it may show of them.
        SettingsState shown = settings;
        shown.customPrompt = LogText::shown(settings.customPrompt);
        AppLogger::debug(QStringLiteral("JSON being saved: ") + shown.toJson());
        // setValue alone does not tell whether the store accepted the write; only the status
        // checked in _commit does.
        m_preferences->setValue(QLatin1String(preferencesKey), json);
        co_return _commit("settings");
    } catch (const std::exception &error) {
        AppLogger::error(QStringLiteral("Failed to save settings"), error);
        co_return false;
    }
}

QCoro::Task<bool> SettingsService::clearSettings()
{
    try {
        m_preferences->remove(QLatin1String(preferencesKey));
        co_return _commit("removal of the settings");
    } catch (const std::exception &error) {
        AppLogger::error(QStringLiteral("Failed to clear settings"), error);
        co_return false;
    }
}

// Every failing field adds its own message rather than stopping at the first, and isValid is true
// exactly when no message was added.
SettingsValidation SettingsService::validateSettings(const SettingsState &settings)
{
    SettingsValidation validation;
    if (!HotkeyFormat::isValid(settings.hotkey))
        validation.errors.append(QStringLiteral("Invalid hotkey format: ") + settings.hotkey);
    if (!ModelCatalog::contains(settings.selectedModel))
        validation.errors.append(QStringLiteral("Invalid model selected: ") + settings.selectedModel);
    if (!isValidLanguageSetting(settings.selectedLanguage))
        validation.errors.append(QStringLiteral("Invalid language selected: ") + settings.selectedLanguage);
    // The range test is negated as a whole, so a NaN, which fails both comparisons, is reported as
    // invalid too.
    if (!(settings.voiceDetectionSensitivity >= 0.0 && settings.voiceDetectionSensitivity <= 1.0))
        validation.errors.append(QStringLiteral("Voice detection sensitivity must be between 0.0 and 1.0"));
    validation.isValid = validation.errors.isEmpty();
    return validation;
}
