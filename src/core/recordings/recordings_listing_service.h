#pragma once

#include "core/recordings/recording_file.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// The dictation recordings in "<HOME>/Quillet/Live": listed with their size,
// times, duration and transcript, and the ones a crash cut off before their
// WAV header was written. Failures are AppException (or FileSystemException).
class RecordingsListingService {
public:
    // What the start-up clean-up did with the cut-off recordings.
    struct OrphanCleanup {
        // Audio after a header with zero sizes: the sizes were written from the file length.
        int repaired = 0;
        // No audio at all: removed.
        int deleted = 0;

        bool operator==(const OrphanCleanup &) const = default;
    };

    // The recording a transcript's "Source" line names, and the other
    // transcripts that name it too.
    struct TranscriptSource {
        QString recordingPath;
        QStringList otherTranscripts;

        bool operator==(const TranscriptSource &) const = default;
    };

    virtual ~RecordingsListingService() = default;

    // The recordings folder, created on first use. Throws when HOME is not set.
    virtual QString recordingsDirectory() = 0;

    // Every WAV, MP3 and FLAC file in the folder, newest modification first.
    // Each transcript is read at most once per listing.
    virtual QCoro::Task<QList<RecordingFile>> listRecordings() = 0;
    // The transcript whose "Source" line names the recording's file, or none.
    virtual QCoro::Task<std::optional<QString>> findTranscriptionForRecording(QString path) = 0;
    virtual QCoro::Task<std::optional<std::chrono::milliseconds>> getWavDuration(QString path) = 0;
    // True when the header's RIFF or data size is still zero.
    virtual QCoro::Task<bool> isOrphanedWav(QString path) = 0;
    // Repairs cut-off WAVs that hold audio and removes those that hold none.
    virtual QCoro::Task<OrphanCleanup> deleteOrphanedRecordings() = 0;
    // The recording of the folder a transcript names (RecordingSource's
    // rule), or none: no "Source" line, nothing there, or not a recording of
    // the folder.
    virtual QCoro::Task<std::optional<TranscriptSource>> findRecordingForTranscription(QString path) = 0;
    // Removes a recording of the folder; a missing file is not an error, a
    // path outside the folder is refused.
    virtual QCoro::Task<> deleteRecording(QString path) = 0;

    // Nothing to release; kept for the registry's teardown.
    virtual void dispose() {}
};
