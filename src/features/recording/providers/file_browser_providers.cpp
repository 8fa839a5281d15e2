/*
 * Wires the file browser's providers: the listing and the selected file's text come from the
 * transcription file service, the selection from FileBrowserNotifier, and selectedFileProvider
 * joins the two by path. Listing and reading failures are logged and then rethrown, so the async
 * providers still carry the error.
 */
#include "file_browser_providers.h"

#include "features/output/providers/transcription_file_providers.h"
#include "shared/providers/app_providers.h"
#include "shared/utils/app_logger.h"

namespace {

QCoro::Task<QList<TranscriptionFile>> listAll(std::shared_ptr<TranscriptionFileService> service)
{
    QList<TranscriptionFile> files;
    // The exception is kept and rethrown after the try, so it is logged once and still reaches the
    // provider as a failure.
    std::exception_ptr failure;
    try {
        QCoro::Task<QList<TranscriptionFile>> listing = service->listTranscriptions();
        files = co_await listing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        AppLogger::error(QStringLiteral("Failed to list files: ") + describeError(failure));
        std::rethrow_exception(failure);
    }
    co_return files;
}

QCoro::Task<std::optional<QString>> readSelected(std::shared_ptr<TranscriptionFileService> service,
                                                 std::optional<QString> path)
{
    // No selection yields none without calling the service.
    if (!path)
        co_return std::nullopt;
    QString content;
    std::exception_ptr failure;
    try {
        QCoro::Task<QString> reading = service->readTranscription(*path);
        content = co_await reading;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        AppLogger::error(QStringLiteral("Failed to read file: ") + describeError(failure));
        std::rethrow_exception(failure);
    }
    co_return content;
}

std::optional<QString> selectedPath(const FileBrowserState &state)
{
    return state.selectedFilePath;
}

} // namespace

const AsyncProvider<QList<TranscriptionFile>> allTranscriptionsProvider{
    "allTranscriptionsProvider",
    [](Ref &ref) { return listAll(ref.watch(transcriptionFileServiceProvider)); }};

const NotifierProvider<FileBrowserNotifier> fileBrowserProvider{
    "fileBrowserProvider", [](Ref &) { return std::make_shared<FileBrowserNotifier>(); }};

const Provider<std::optional<TranscriptionFile>> selectedFileProvider{
    "selectedFileProvider", [](Ref &ref) -> std::optional<TranscriptionFile> {
        const std::optional<QString> path = ref.select(fileBrowserProvider, selectedPath);
        if (!path)
            return std::nullopt;
        // While the listing loads or after it failed, valueOr({}) gives an empty list and the
        // result is none; a selected path that is not listed is none too.
        for (const TranscriptionFile &file : ref.watch(allTranscriptionsProvider).valueOr({})) {
            if (file.path == *path)
                return file;
        }
        return std::nullopt;
    }};

const AsyncProvider<std::optional<QString>> fileContentProvider{
    "fileContentProvider", [](Ref &ref) {
        // The read goes by the selected path alone, so it does not wait for, or depend on, the
        // listing.
        return readSelected(ref.watch(transcriptionFileServiceProvider),
                            ref.select(fileBrowserProvider, selectedPath));
    }};

const StateProvider<FileListSort> fileListSortProvider{"fileListSortProvider",
                                                       [](Ref &) { return FileListSort{}; }};

// The stored width is read when the notifier is built from the preferences store.
const NotifierProvider<ColumnWidthsNotifier> columnWidthsProvider{
    "columnWidthsProvider",
    [](Ref &ref) { return std::make_shared<ColumnWidthsNotifier>(ref.watch(sharedPreferencesProvider)); }};
