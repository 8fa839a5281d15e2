#pragma once

#include <QString>

// What a log message may show of the user's words (transcripts, dictionary
// terms, the custom prompt): at the debug threshold their first 20 characters
// in quotes, above it only how many characters there are. Follows the
// threshold the log was made with (AppLogger), whatever the environment is now.
namespace LogText {

constexpr int shownCharacters = 20;

QString userText(const QString &text);

} // namespace LogText
