/*
 * Defines the recordings list as an async entry, rebuilt whenever the listing service entry
 * changes, and a derived entry that filters it to untranscribed recordings.
 */
#include "recordings_providers.h"

namespace {

// The service is taken by shared pointer, so it stays alive until the listing coroutine has
// finished.
QCoro::Task<QList<RecordingFile>> listAll(std::shared_ptr<RecordingsListingService> service)
{
    QCoro::Task<QList<RecordingFile>> listing = service->listRecordings();
    co_return co_await listing;
}

} // namespace

const AsyncProvider<QList<RecordingFile>> recordingsListProvider{
    "recordingsListProvider", [](Ref &ref) { return listAll(ref.watch(recordingsListingServiceProvider)); }};

const Provider<QList<RecordingFile>> untranscribedRecordingsProvider{
    "untranscribedRecordingsProvider", [](Ref &ref) {
        QList<RecordingFile> pending;
        // valueOr({}) yields an empty list while loading or after a failure, so the filter then
        // returns an empty list too.
        for (const RecordingFile &recording : ref.watch(recordingsListProvider).valueOr({})) {
            if (isUntranscribed(recording))
                pending.append(recording);
        }
        return pending;
    }};
