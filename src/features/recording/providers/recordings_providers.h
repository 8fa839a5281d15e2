#pragma once

#include "core/recordings/recordings_listing_service.h"
#include "shared/registry/registry.h"

#include <QList>

#include <memory>

// The recordings listing service, built on first use; its dispose runs when
// the entry goes.
extern const Provider<std::shared_ptr<RecordingsListingService>> recordingsListingServiceProvider;

// Every recording (listRecordings), read again when invalidated: after a
// dictation's transcript is saved and after the browser transcribes one.
extern const AsyncProvider<QList<RecordingFile>> recordingsListProvider;

// Waiting for a transcript: none found for it, and not cut off.
inline bool isUntranscribed(const RecordingFile &recording)
{
    return !recording.hasTranscription && !recording.isOrphaned;
}

// The listed recordings without a transcript that are not cut off, in the
// list's order; empty while the list loads or when it failed.
extern const Provider<QList<RecordingFile>> untranscribedRecordingsProvider;
