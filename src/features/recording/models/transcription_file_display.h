#pragma once

#include "core/output/transcription_file.h"

#include <QString>

// How the file browser names a transcript file.
namespace TranscriptionFileDisplay {

// The file name without ".txt" and without its trailing save stamp
// ("_YYYY-MM-DD_HH-MM"); the whole file name when nothing would be left.
QString displayName(const TranscriptionFile &file);
// "Live", "Upload" or "Unknown", from the name of the folder the file lies
// in ("Live" or "Files" directly under the transcripts root), never from a
// folder higher up in its path.
QString sourceType(const TranscriptionFile &file);

} // namespace TranscriptionFileDisplay
