/*
 * Serialises SettingsState through one table pairing each JSON key with a pointer to its member;
 * toString, toJson and fromJson all walk that table in order, and std::visit on each member's
 * variant picks the per-type rendering or parsing at compile time. JSON strings go through
 * jsonString, which borrows QJsonDocument's quoting and escaping, and reals always print with a
 * fraction via formatReal. Reading skips absent or null keys and throws AppException on a wrong
 * type. The hash is taken over the JSON text, so equal records hash equal as long as every field
 * is in the table.
 */
#include "settings_state.h"

#include "shared/utils/app_exception.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <cmath>
#include <limits>
#include <variant>

namespace {

using Member =
    std::variant<QString SettingsState::*, std::optional<QString> SettingsState::*, bool SettingsState::*,
                 double SettingsState::*, int SettingsState::*, AutoSaveMode SettingsState::*>;

// The variant alternative held in member decides how that field is rendered and parsed.
struct Field {
    const char *key;
    Member member;
};

// The record's fields in declaration order: the order of the stored JSON keys
// and of the text form.
const Field fields[] = {
    {"hotkey", &SettingsState::hotkey},
    {"selectedMicrophoneId", &SettingsState::selectedMicrophoneId},
    {"selectedMicrophoneName", &SettingsState::selectedMicrophoneName},
    {"selectedModel", &SettingsState::selectedModel},
    {"selectedLanguage", &SettingsState::selectedLanguage},
    {"selectedDomain", &SettingsState::selectedDomain},
    {"customPrompt", &SettingsState::customPrompt},
    {"enableDomainCorrections", &SettingsState::enableDomainCorrections},
    {"autoDetectDomain", &SettingsState::autoDetectDomain},
    {"showRecordingIndicator", &SettingsState::showRecordingIndicator},
    {"autoStartOnLogin", &SettingsState::autoStartOnLogin},
    {"themeMode", &SettingsState::themeMode},
    {"voiceDetectionSensitivity", &SettingsState::voiceDetectionSensitivity},
    {"baseTemperature", &SettingsState::baseTemperature},
    {"maxHallucinationRetries", &SettingsState::maxHallucinationRetries},
    {"temperatureIncrement", &SettingsState::temperatureIncrement},
    {"suppressNonSpeechTokens", &SettingsState::suppressNonSpeechTokens},
    {"fitEncoderToAudio", &SettingsState::fitEncoderToAudio},
    {"autoIncreaseVolume", &SettingsState::autoIncreaseVolume},
    {"transcriptionsDirectory", &SettingsState::transcriptionsDirectory},
    {"autoSaveMode", &SettingsState::autoSaveMode},
    {"recordingAudioDirectory", &SettingsState::recordingAudioDirectory},
    {"appVersion", &SettingsState::appVersion},
    {"addSpaceAfterDictation", &SettingsState::addSpaceAfterDictation},
    {"hotkeyMode", &SettingsState::hotkeyMode},
    {"playDictationSounds", &SettingsState::playDictationSounds},
};

// Used both to write and to read, so a stored mode name must appear here or fromJson rejects it.
const std::pair<AutoSaveMode, const char *> autoSaveModeNames[] = {
    {AutoSaveMode::none, "none"},
    {AutoSaveMode::longOnly, "longOnly"},
    {AutoSaveMode::all, "all"},
};

QString autoSaveModeName(AutoSaveMode mode)
{
    for (const auto &[value, name] : autoSaveModeNames) {
        if (value == mode)
            return QString::fromLatin1(name);
    }
    // Only for a value outside the three enumerators; toJson would then write an empty string,
    // which fromJson does not accept.
    return {};
}

QString jsonString(const QString &text)
{
    // A one-element array makes QJsonDocument quote and escape the text: for a"b the array
    // serialises as ["a\"b"], and mid(1, size - 2) leaves "a\"b" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2)); // drop the brackets
}

// Returns the error for the caller to throw; the found value is shown as compact JSON still inside
// its array brackets, e.g. expected a boolean, found ["yes"].
AppException wrongType(const char *key, const char *expected, const QJsonValue &value)
{
    return AppException(
        QStringLiteral("Invalid value for %1: expected %2, found %3")
            .arg(QLatin1String(key), QLatin1String(expected),
                 QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact))));
}

} // namespace

// E.g. AutoSaveMode::longOnly gives "AutoSaveMode.longOnly".
QString autoSaveModeToString(AutoSaveMode mode)
{
    return QStringLiteral("AutoSaveMode.") + autoSaveModeName(mode);
}

QString formatReal(double value)
{
    // FloatingPointShortest gives the fewest digits that read back exactly: 0.1 stays 0.1, while
    // 2.0 comes out as 2.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Adds ".0" only to a finite result with neither a point nor an exponent, so 2 becomes 2.0
    // while 1e+20, inf and nan are left as they are.
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

namespace {

enum class Form { text, json };

// One field's value as the text form or the stored JSON shows it.
QString render(const SettingsState &settings, const Field &field, Form form)
{
    // Only strings and the auto-save mode differ by form: raw and AutoSaveMode.all in the text
    // form, quoted and escaped in JSON; bools and numbers read the same in both.
    const bool json = form == Form::json;
    return std::visit(
        [&](auto member) -> QString {
            // member is the pointer held by the variant; the type of the field it names selects
            // the branch below.
            const auto &v = settings.*member;
            using T = std::remove_cvref_t<decltype(v)>;
            // An absent optional string prints as the bare word null in both forms, which is also
            // JSON null.
            if constexpr (std::is_same_v<T, QString>)
                return json ? jsonString(v) : v;
            else if constexpr (std::is_same_v<T, std::optional<QString>>)
                return v ? (json ? jsonString(*v) : *v) : QStringLiteral("null");
            else if constexpr (std::is_same_v<T, bool>)
                return v ? QStringLiteral("true") : QStringLiteral("false");
            else if constexpr (std::is_same_v<T, double>)
                return formatReal(v);
            else if constexpr (std::is_same_v<T, int>)
                return QString::number(v);
            else
                return json ? jsonString(autoSaveModeName(v)) : autoSaveModeToString(v);
        },
        field.member);
}

} // namespace

// Values appear unquoted and joined with ", " in table order, e.g. customPrompt: followed by
// nothing for an empty prompt.
QString SettingsState::toString() const
{
    QStringList parts;
    for (const Field &field : fields)
        parts.append(QLatin1String(field.key) + QStringLiteral(": ") + render(*this, field, Form::text));
    return QStringLiteral("SettingsState(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Each member is written as "key":value with no spaces, e.g.
// {"hotkey":"option+space","selectedMicrophoneId":null,...}.
QString SettingsState::toJson() const
{
    // Written by hand: QJsonObject sorts its keys and writes 0.0 as 0.
    QStringList members;
    for (const Field &field : fields)
        members.append(jsonString(QLatin1String(field.key)) + QLatin1Char(':') +
                       render(*this, field, Form::json));
    return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
}

SettingsState SettingsState::fromJson(const QJsonObject &json)
{
    // Starts from the defaults, so every skipped key keeps its default and keys not in the table
    // are never looked at.
    SettingsState settings;
    for (const Field &field : fields) {
        const QJsonValue value = json.value(QLatin1String(field.key));
        // A null selectedMicrophoneId therefore stays none, the same as its default.
        if (value.isUndefined() || value.isNull())
            continue; // the default
        std::visit(
            [&](auto member) {
                auto &target = settings.*member;
                using T = std::remove_cvref_t<decltype(target)>;
                // An optional string accepts only a string; none comes only from null or absence,
                // handled above.
                if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, std::optional<QString>>) {
                    if (!value.isString())
                        throw wrongType(field.key, "a string", value);
                    target = value.toString();
                } else if constexpr (std::is_same_v<T, bool>) {
                    if (!value.isBool())
                        throw wrongType(field.key, "a boolean", value);
                    target = value.toBool();
                } else if constexpr (std::is_same_v<T, double>) {
                    if (!value.isDouble())
                        throw wrongType(field.key, "a number", value);
                    target = value.toDouble();
                } else if constexpr (std::is_same_v<T, int>) {
                    // Integers arrive as JSON doubles, so 3 and 3.0 are both accepted.
                    if (!value.isDouble())
                        throw wrongType(field.key, "a number", value);
                    // Truncated like any integer conversion, but kept in range.
                    const double number = std::trunc(value.toDouble());
                    // E.g. 3.9 becomes 3, -3.9 becomes -3 and 1e12 becomes 2147483647; clamping
                    // before the cast keeps the conversion defined.
                    target = static_cast<int>(std::clamp(number, double(std::numeric_limits<int>::min()),
                                                         double(std::numeric_limits<int>::max())));
                } else {
                    // A non-string value leaves name empty and matches no mode, so it reaches the
                    // error below.
                    const QString name = value.isString() ? value.toString() : QString();
                    bool known = false;
                    for (const auto &[mode, modeName] : autoSaveModeNames) {
                        if (value.isString() && name == QLatin1String(modeName)) {
                            target = mode;
                            known = true;
                        }
                    }
                    if (!known) {
                        // A non-string is shown as compact JSON without the array brackets, e.g. 5
                        // or true, unlike wrongType's message.
                        const QString shown =
                            value.isString()
                                ? name
                                : QString::fromUtf8(
                                      QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact))
                                      .mid(1)
                                      .chopped(1);
                        // The message names the value but not the key.
                        throw AppException(
                            QStringLiteral("`%1` is not one of the supported values: none, longOnly, all")
                                .arg(shown));
                    }
                }
            },
            field.member);
    }
    return settings;
}

// Each call serialises the whole record to JSON before hashing.
size_t qHash(const SettingsState &settings, size_t seed)
{
    return qHash(settings.toJson(), seed);
}

TranscriptionQualitySettings TranscriptionQualitySettings::fromSettingsState(const SettingsState &settings)
{
    return {settings.baseTemperature, settings.maxHallucinationRetries, settings.temperatureIncrement};
}

QString SettingsValidation::toString() const
{
    const auto list = [](const QStringList &items) {
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    };
    return QStringLiteral("SettingsValidation(isValid: %1, errors: %2, warnings: %3)")
        .arg(isValid ? QStringLiteral("true") : QStringLiteral("false"), list(errors), list(warnings));
}

AudioProcessingSettings AudioProcessingSettings::fromSettingsState(const SettingsState &settings)
{
    std::optional<QString> device = settings.selectedMicrophoneId;
    // Both an empty id and the literal "default" become none, so the recorder receives no device
    // id and uses the system default.
    if (device && (device->isEmpty() || *device == QLatin1String("default")))
        device.reset();
    return {settings.autoIncreaseVolume, device};
}
