#pragma once

#include <QString>

// Strips the bracketed artefact tags the recogniser emits for non-speech
// ("[BLANK_AUDIO]", "[MUSIC]", ...) and normalises white space. Applied to
// every final transcript.
namespace TranscriptionCleaner {

// Removes the known tags (case-insensitive, brackets included), collapses each
// white-space run to one space and trims.
QString clean(const QString &text);

} // namespace TranscriptionCleaner
