/*
 * Builds the file browser's transcriber, a callable that hands a path to the upload holder and
 * refuses while that holder is busy. It turns the run's final status into a saved path, an error
 * text or a cancelled flag. It also defines a flag entry that is true while the upload holder
 * transcribes.
 */
#include "file_browser_providers.h"

#include "features/upload/providers/upload_providers.h"

// The browser's Transcribe and Re-transcribe run the file transcription
// holder's own path, and always write the transcript file: the user asked
// for this text.
const Provider<RecordingTranscriber> recordingTranscriberProvider{
    "recordingTranscriberProvider", [](Ref &ref) -> RecordingTranscriber {
        Ref reader = ref; // read at every call, never watched
        return [reader](QString path) mutable -> QCoro::Task<TranscribeOutcome> {
            const std::shared_ptr<UploadNotifier> upload = reader.read(uploadNotifierProvider.notifier);
            const UploadStatus status = upload->state().status;
            // Only these four statuses block a new run; any other status lets it start.
            const bool busy = status == UploadStatus::selecting || status == UploadStatus::loading ||
                              status == UploadStatus::converting || status == UploadStatus::transcribing;
            if (busy)
                co_return TranscribeOutcome{std::nullopt, UploadNotifier::busyNotice()};
            QCoro::Task<std::optional<QString>> running =
                upload->transcribeFile(path, TranscriptionFileSource::liveRecording, true);
            const std::optional<QString> saved = co_await running;
            // Cancellation is checked first: whatever path was saved is passed on with the
            // cancelled flag and no error text.
            if (upload->state().status == UploadStatus::cancelled)
                co_return TranscribeOutcome{saved, std::nullopt, true};
            std::optional<QString> failure;
            // An error status wins over a missing path; a run that ended without error but saved
            // nothing is reported as no speech found.
            if (upload->state().status == UploadStatus::error)
                failure = upload->state().errorMessage.value_or(QStringLiteral("Transcription failed"));
            else if (!saved)
                failure = QStringLiteral("No speech was recognised in the recording");
            co_return TranscribeOutcome{saved, failure};
        };
    }};

const Provider<bool> fileTranscriptionRunningProvider{
    "fileTranscriptionRunningProvider", [](Ref &ref) {
        return ref.select(uploadNotifierProvider, [](const UploadState &state) {
            // True only while transcribing; the selecting, loading and converting steps read false
            // here.
            return state.status == UploadStatus::transcribing;
        });
    }};
