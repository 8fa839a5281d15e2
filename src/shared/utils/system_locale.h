#pragma once

#include <QString>

#include <optional>

// Derives the recogniser language from the desktop's language, used to pick a
// sensible language on the very first start. Falls back to "auto" (automatic
// detection) whenever nothing supported can be derived.
namespace SystemLocale {

// The system locale's language first, then the process locale name from
// LC_ALL, LC_MESSAGES or LANG (first non-empty), then "auto". Never throws.
QString getWhisperLanguageCode();

// The same with both sources given, so the fallback chain can be tested without
// touching the process's locale. `systemLanguageCode` is an ISO 639 code (Qt
// gives "C" for the C locale, which maps to nothing); `processLocaleName` is
// e.g. "de_CH.UTF-8".
QString getWhisperLanguageCode(const QString &systemLanguageCode, const QString &processLocaleName);

// A language code (any case) to a recogniser code: itself when supported, else
// its alias, else nothing.
std::optional<QString> _mapLocaleToWhisperCode(const QString &code);

} // namespace SystemLocale
