#include "file_browser_providers.h"

// Until a file transcription holder is wired in, the browser says so rather
// than pretending to transcribe.
const Provider<RecordingTranscriber> recordingTranscriberProvider{
    "recordingTranscriberProvider", [](Ref &) -> RecordingTranscriber {
        return [](QString) -> QCoro::Task<TranscribeOutcome> {
            co_return TranscribeOutcome{std::nullopt, QStringLiteral("File transcription is not available")};
        };
    }};

const Provider<bool> fileTranscriptionRunningProvider{"fileTranscriptionRunningProvider",
                                                      [](Ref &) { return false; }};
