#include "system_locale.h"

#include "whisper_languages.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QtGlobal>

#include <utility>

namespace SystemLocale {

namespace {

// Codes the platform may report that the recogniser knows under another name.
// Consulted in this order, after the recogniser's own codes.
constexpr std::pair<const char *, const char *> languageAliases[] = {
    {"nb", "no"}, {"nob", "no"}, {"cmn", "zh"}, {"zho", "zh"}, {"yue", "yue"},
    {"iw", "he"}, {"in", "id"},  {"jv", "jw"},  {"fil", "tl"}, {"ell", "el"},
};

// Precedence as in POSIX: LC_ALL overrides LC_MESSAGES, which overrides LANG.
constexpr const char *localeVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

QString processLocaleName()
{
    for (const char *variable : localeVariables) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

} // namespace

std::optional<QString> _mapLocaleToWhisperCode(const QString &code)
{
    static const QSet<QString> supported(whisperLanguageCodes().cbegin(), whisperLanguageCodes().cend());
    const QString lower = code.toLower();
    if (supported.contains(lower))
        return lower;
    for (const auto &[alias, target] : languageAliases) {
        if (lower == QLatin1String(alias))
            return QString::fromLatin1(target);
    }
    return std::nullopt;
}

QString getWhisperLanguageCode(const QString &systemLanguageCode, const QString &processLocaleName)
{
    const QString fallback = QStringLiteral("auto");
    try {
        if (const auto mapped = _mapLocaleToWhisperCode(systemLanguageCode))
            return *mapped;
        static const QRegularExpression separators(QStringLiteral("[_.-]"));
        const QStringList parts = processLocaleName.split(separators);
        if (!parts.isEmpty()) {
            if (const auto mapped = _mapLocaleToWhisperCode(parts.first().toLower()))
                return *mapped;
        }
    } catch (...) {
        // Only a first-start default hangs on this; automatic detection is a safe answer.
    }
    return fallback;
}

QString getWhisperLanguageCode()
{
    try {
        const QLocale locale = QLocale::system();
        return getWhisperLanguageCode(QLocale::languageToCode(locale.language()), processLocaleName());
    } catch (...) {
        return QStringLiteral("auto");
    }
}

} // namespace SystemLocale
