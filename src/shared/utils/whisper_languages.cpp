/*
 * Holds the recogniser's language codes and builds, once each, the ordered list and the lookup set
 * used to check the stored setting.
 */
#include "whisper_languages.h"

#include <QSet>

namespace {

// clang-format off
constexpr const char *languageCodes[] = {
    "af", "am", "ar", "as", "az", "ba", "be", "bg", "bn", "bo",
    "br", "bs", "ca", "cs", "cy", "da", "de", "el", "en", "es",
    "et", "eu", "fa", "fi", "fo", "fr", "gl", "gu", "ha", "haw",
    "he", "hi", "hr", "ht", "hu", "hy", "id", "is", "it", "ja",
    "jw", "ka", "kk", "km", "kn", "ko", "la", "lb", "ln", "lo",
    "lt", "lv", "mg", "mi", "mk", "ml", "mn", "mr", "ms", "mt",
    "my", "ne", "nl", "nn", "no", "oc", "pa", "pl", "ps", "pt",
    "ro", "ru", "sa", "sd", "si", "sk", "sl", "sn", "so", "sq",
    "sr", "su", "sv", "sw", "ta", "te", "tg", "th", "tk", "tl",
    "tr", "tt", "uk", "ur", "uz", "vi", "yi", "yo", "yue", "zh",
};
// clang-format on

} // namespace

const QStringList &whisperLanguageCodes()
{
    // Built on the first call from the table, keeping the table's order.
    static const QStringList codes = [] {
        QStringList list;
        for (const char *code : languageCodes)
            list.append(QString::fromLatin1(code));
        return list;
    }();
    return codes;
}

bool isValidLanguageSetting(const QString &language)
{
    // The set adds "auto" to the codes, so the value for automatic detection passes the check.
    static const QSet<QString> valid = [] {
        QSet<QString> set(whisperLanguageCodes().cbegin(), whisperLanguageCodes().cend());
        set.insert(QStringLiteral("auto"));
        return set;
    }();
    return valid.contains(language);
}
