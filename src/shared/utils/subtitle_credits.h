#pragma once

#include <QString>

// Credits and sign-offs of subtitled videos ("Subtitles by the Amara.org
// community", "Thanks for watching!") are what whisper invents most often on
// silence and noise, in every language it was trained on. A text made of
// nothing else is no speech; the same words among others are kept.
namespace SubtitleCredits {

// True when the whole text, ignoring case, punctuation and white space, is one
// or more of the known credit lines.
bool isWholeText(const QString &text);

} // namespace SubtitleCredits
