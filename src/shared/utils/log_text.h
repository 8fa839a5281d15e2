#pragma once

#include <QString>

// What a log message may show of the user's words (transcripts, dictionary
// terms, the custom prompt): at the debug threshold their first 20
// characters, above it only how many characters there are. Follows the
// threshold the log was made with (AppLogger), whatever the environment is now.
namespace LogText {

constexpr int shownCharacters = 20;

// The words cut as they are, or "(N characters)".
QString shown(const QString &text);
// The words between double quotes, "…" marking a cut, or "(N characters)".
QString quoted(const QString &text);

} // namespace LogText
