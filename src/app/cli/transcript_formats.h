#pragma once

#include "app/cli/file_transcriber.h"
#include "app/cli/transcribe_options.h"

#include <QByteArray>

// A file's transcript as the command line writes it, UTF-8, ending with a
// line break:
//   txt   the text
//   json  one object on one line: "file", "text", "language", "duration"
//         (seconds), "chunkCount", "segments" [{"start", "end", "text"}]
//         (seconds from the start of the audio)
//   srt   numbered cues "HH:MM:SS,mmm --> HH:MM:SS,mmm"
//   vtt   "WEBVTT" and cues "HH:MM:SS.mmm --> HH:MM:SS.mmm", text escaped
namespace TranscriptFormats {

QByteArray render(TranscriptFormat format, const QString &file, const FileTranscript &transcript);

// "01:02:03,004" (srt) or "01:02:03.004" (vtt).
QString timestamp(std::chrono::milliseconds time, QChar fractionSeparator);

} // namespace TranscriptFormats
