/*
 * Connects the file browser's registry providers to the QML view. Sort, selection, stored pane
 * width and the recordings and transcripts lists flow in through listeners into the list model
 * m_list and the preview, and user actions write back through provider notifiers. A pending
 * transcription path is selected only once it shows up in the transcripts list, and any re-read
 * needed to find it is queued on a zero-delay timer. Rename, delete and transcribe run as
 * coroutines that catch failures, check a QPointer after each await, report through messageShown,
 * and invalidate the affected lists when they change files.
 */
#include "file_browser_view_model.h"

#include "features/output/providers/transcription_file_providers.h"
#include "features/recording/models/file_browser_rules.h"
#include "features/recording/providers/file_browser_providers.h"
#include "features/recording/providers/recordings_providers.h"
#include "features/workflow/providers/voice_to_text_providers.h"
#include "shared/utils/app_logger.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace {

// Both messages stay four seconds; confirmations and failures differ only in messageShown's error
// flag.
constexpr int doneMessage = 4000;
constexpr int failureMessage = 4000;

// Converts the view's column enum to the provider's. Source, and any value outside the cases,
// falls through to the source column.
FileListSortColumn columnOf(FileBrowserViewModel::SortColumn column)
{
    switch (column) {
    case FileBrowserViewModel::SortColumn::Name:
        return FileListSortColumn::name;
    case FileBrowserViewModel::SortColumn::Created:
        return FileListSortColumn::created;
    case FileBrowserViewModel::SortColumn::Size:
        return FileListSortColumn::size;
    case FileBrowserViewModel::SortColumn::Source:
        break;
    }
    return FileListSortColumn::source;
}

// The reverse of columnOf. Likewise, source and any unlisted value map to Source.
FileBrowserViewModel::SortColumn shown(FileListSortColumn column)
{
    using Shown = FileBrowserViewModel::SortColumn;
    switch (column) {
    case FileListSortColumn::name:
        return Shown::Name;
    case FileListSortColumn::created:
        return Shown::Created;
    case FileListSortColumn::size:
        return Shown::Size;
    case FileListSortColumn::source:
        break;
    }
    return Shown::Source;
}

} // namespace

FileBrowserViewModel::FileBrowserViewModel(Registry &registry, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
    , m_list(this)
    , m_preview(registry, this)
{
    // Preview messages are forwarded, so the view listens for toasts on this object alone.
    connect(&m_preview, &ContentPreviewModel::messageShown, this, &FileBrowserViewModel::messageShown);
    m_sortSubscription = registry.listen<FileListSort>(
        fileListSortProvider,
        [this](const auto &, const FileListSort &sort) {
            // The list is re-sorted before sortChanged, so the view reads the new order with the
            // new header state.
            m_list.setSort(sort);
            emit sortChanged();
        },
        true);
    m_selectionSubscription = registry.listen<FileBrowserState>(
        fileBrowserProvider,
        [this](const auto &, const FileBrowserState &state) {
            // The list model is told the path too, so it can mark the selected row.
            m_selected = state.selectedFilePath;
            m_list.setSelectedPath(m_selected);
            emit selectionChanged();
        },
        true);
    m_widthSubscription = registry.listen<ColumnWidths>(
        columnWidthsProvider,
        [this](const auto &, const ColumnWidths &widths) {
            // Kept for listPaneWidth, which fits the stored width to the browser's current width.
            m_storedListWidth = widths.listWidth;
            emit storedListWidthChanged();
        },
        true);
    m_recordingsSubscription = registry.listen<AsyncValue<QList<RecordingFile>>>(
        recordingsListProvider, [this](const auto &, const auto &value) { _onRecordings(value); }, true);
    m_transcriptsSubscription = registry.listen<AsyncValue<QList<TranscriptionFile>>>(
        allTranscriptionsProvider, [this](const auto &, const auto &value) { _onTranscripts(value); }, true);
    m_pendingSubscription = registry.listen<std::optional<QString>>(
        pendingTranscriptionSelectionProvider,
        [this](const std::optional<std::optional<QString>> &previous, const std::optional<QString> &pending) {
            // The outer optional is empty on the first call, and value_or treats that as no
            // previous path.
            _onPendingSelection(previous.value_or(std::nullopt), pending);
        },
        true);
}

FileBrowserViewModel::~FileBrowserViewModel() = default;

FileBrowserViewModel::ListStatus FileBrowserViewModel::listStatus() const
{
    // An error outranks loading, and Loading lasts until the first successful transcripts read.
    // Example: a later failed re-read still shows Failed, even though m_transcriptsLoaded stays
    // true.
    if (!m_listError.isEmpty())
        return ListStatus::Failed;
    if (!m_transcriptsLoaded)
        return ListStatus::Loading;
    return m_list.count() == 0 ? ListStatus::Empty : ListStatus::Ready;
}

void FileBrowserViewModel::_onTranscripts(const AsyncValue<QList<TranscriptionFile>> &value)
{
    // While the list is read again, the previous one stays on screen.
    if (value.isLoading())
        return;
    if (value.hasError()) {
        // On failure the transcripts already in the list are left as they are; only the status
        // changes.
        m_listError = value.errorMessage();
    } else {
        m_listError.clear();
        m_transcriptsLoaded = true;
        m_list.setTranscripts(*value.value());
    }
    emit listStatusChanged();
    // Each finished read, including a failed one, gives a waiting path another chance to be
    // selected.
    _selectPendingWhenListed();
}

void FileBrowserViewModel::_onRecordings(const AsyncValue<QList<RecordingFile>> &value)
{
    if (value.isLoading())
        return;
    QList<RecordingFile> pending;
    // A failed read gives an empty pending list, and only recordings that isUntranscribed accepts
    // are shown as pending.
    for (const RecordingFile &recording : value.valueOr({})) {
        if (isUntranscribed(recording))
            pending.append(recording);
    }
    m_list.setPending(pending);
    emit listStatusChanged();
}

void FileBrowserViewModel::_onPendingSelection(const std::optional<QString> &previous,
                                               const std::optional<QString> &pending)
{
    // An empty value, including the one written after a pending path was selected, does nothing.
    if (!pending)
        return;
    // A transcript saved elsewhere (a dictation) is not listed yet: read the
    // lists again, and select it once it is there.
    if (pending != previous && !m_list.hasTranscript(*pending))
        _invalidateLists();
    // Also tried at once, for a path that is already listed.
    _selectPendingWhenListed();
}

void FileBrowserViewModel::_selectPendingWhenListed()
{
    // The provider is read here, not passed in, because _onTranscripts calls this too, after a
    // re-read.
    const std::optional<QString> pending = m_registry.read(pendingTranscriptionSelectionProvider);
    if (!pending || !m_list.hasTranscript(*pending))
        return;
    AppLogger::info(QStringLiteral("Auto-selecting transcription: ") + *pending);
    select(*pending);
    // Cleared after selecting, so the path is selected only once; the resulting notification
    // carries no path and returns early.
    m_registry.setState(pendingTranscriptionSelectionProvider, std::optional<QString>());
}

void FileBrowserViewModel::_invalidateLists()
{
    // After the current notification (entries are not rebuilt from inside
    // another entry's listener), and once for several asks in a row.
    if (m_invalidationQueued)
        return;
    // Example: three requests in one event-loop turn set the flag once and invalidate each list
    // once. The flag is cleared inside the timer, so later requests queue a new re-read.
    m_invalidationQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_invalidationQueued = false;
        m_registry.invalidate(recordingsListProvider);
        m_registry.invalidate(allTranscriptionsProvider);
    });
}

FileBrowserViewModel::SortColumn FileBrowserViewModel::sortColumn() const
{
    // Read from the provider on every call, so no copy of the sort can go stale.
    return shown(m_registry.read(fileListSortProvider).column);
}

bool FileBrowserViewModel::sortAscending() const
{
    return m_registry.read(fileListSortProvider).direction == FileListSortDirection::ascending;
}

void FileBrowserViewModel::sortBy(SortColumn column)
{
    // The clicked column is passed to the current sort's toggleOrSet, and its result replaces the
    // stored sort.
    m_registry.setState(fileListSortProvider,
                        m_registry.read(fileListSortProvider).toggleOrSet(columnOf(column)));
}

void FileBrowserViewModel::select(const QString &path)
{
    // An empty path clears the selection instead of selecting a file.
    m_registry.read(fileBrowserProvider.notifier)
        ->selectFile(path.isEmpty() ? std::nullopt : std::optional<QString>(path));
}

qreal FileBrowserViewModel::listPaneWidth(qreal browserWidth) const
{
    return FileBrowserRules::listPaneWidth(m_storedListWidth, browserWidth);
}

qreal FileBrowserViewModel::dragDivider(qreal currentWidth, qreal delta, qreal browserWidth)
{
    // The rule computes the width from the drag, the notifier stores it, and the view gets the
    // same number back to apply at once.
    const double width = FileBrowserRules::draggedListPaneWidth(currentWidth, delta, browserWidth);
    m_registry.read(columnWidthsProvider.notifier)->setListWidth(width);
    return width;
}

QString FileBrowserViewModel::renameError(const QString &typed) const
{
    // An empty string means the typed name is acceptable.
    return FileBrowserRules::renameInputError(typed).value_or(QString());
}

void FileBrowserViewModel::rename(const QString &path, const QString &typed)
{
    QCoro::Task<> renaming = renameNow(path, typed);
    Q_UNUSED(renaming);
}

QCoro::Task<> FileBrowserViewModel::renameNow(QString path, QString typed)
{
    // An invalid name is dropped silently. The check runs on the text as typed, while the service
    // gets it trimmed.
    if (FileBrowserRules::renameInputError(typed))
        co_return;
    const QPointer<FileBrowserViewModel> self(this);
    QString renamed;
    std::optional<QString> failure;
    try {
        QCoro::Task<QString> renaming =
            m_registry.read(transcriptionFileServiceProvider)->renameTranscription(path, typed.trimmed());
        renamed = co_await renaming;
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    // The model may have been destroyed while the file was renamed, and then nothing more is
    // touched.
    if (!self)
        co_return;
    if (failure) {
        emit messageShown(QStringLiteral("Failed to rename: ") + *failure, failureMessage, true);
        co_return;
    }
    // Selection follows the path the service returns, since the old path no longer exists.
    m_registry.invalidate(allTranscriptionsProvider);
    select(renamed);
    emit messageShown(QStringLiteral("File renamed"), doneMessage, false);
}

QString FileBrowserViewModel::DeleteQuestion::recordingName() const
{
    // Only the file name of the recording is shown, not its folder.
    return source ? QFileInfo(source->recordingPath).fileName() : QString();
}

QString FileBrowserViewModel::DeleteQuestion::recordingNote() const
{
    if (!source || source->otherTranscripts.isEmpty())
        return QString();
    const qsizetype others = source->otherTranscripts.size();
    // Example: one other transcript gives the singular sentence, and three give "3 other
    // transcripts also come from this recording."
    return others == 1 ? QStringLiteral("Another transcript also comes from this recording.")
                       : QStringLiteral("%1 other transcripts also come from this recording.").arg(others);
}

void FileBrowserViewModel::askToDelete(const QString &path)
{
    // self is dereferenced before the first suspension, while it is known to be alive. After the
    // lookup it is checked again before emitting.
    [](QPointer<FileBrowserViewModel> self, QString path) -> QCoro::Task<> {
        QCoro::Task<DeleteQuestion> asking = self->deleteQuestionNow(path);
        const DeleteQuestion question = co_await asking;
        if (self)
            emit self->deleteAsked(question.path, question.displayName, question.recordingName(),
                                   question.recordingNote(), question.deleteRecordingByDefault());
    }(this, path);
}

QCoro::Task<FileBrowserViewModel::DeleteQuestion> FileBrowserViewModel::deleteQuestionNow(QString path)
{
    // The display name comes from the list row of the path; source stays empty unless the lookup
    // below finds a recording.
    DeleteQuestion question{path, m_list.nameAt(m_list.rowOf(path)), std::nullopt};
    const std::shared_ptr<RecordingsListingService> recordings =
        m_registry.read(recordingsListingServiceProvider);
    std::optional<QString> failure;
    try {
        QCoro::Task<std::optional<RecordingsListingService::TranscriptSource>> finding =
            recordings->findRecordingForTranscription(path);
        question.source = co_await finding;
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    // Without it the dialog asks about the transcript alone.
    if (failure)
        AppLogger::warning(QStringLiteral("Could not look up the recording of ") + path, *failure);
    // Returned even after a failed lookup, which was only logged, so the user is still asked.
    co_return question;
}

void FileBrowserViewModel::remove(const QString &path, bool withRecording)
{
    QCoro::Task<> removing = removeNow(path, withRecording);
    Q_UNUSED(removing);
}

QCoro::Task<> FileBrowserViewModel::removeNow(QString path, bool withRecording)
{
    const QPointer<FileBrowserViewModel> self(this);
    const std::shared_ptr<RecordingsListingService> recordings =
        m_registry.read(recordingsListingServiceProvider);
    std::optional<QString> recording;
    std::optional<QString> failure;
    try {
        // Found before the transcript goes: its "Source" line names it.
        if (withRecording) {
            QCoro::Task<std::optional<RecordingsListingService::TranscriptSource>> finding =
                recordings->findRecordingForTranscription(path);
            const std::optional<RecordingsListingService::TranscriptSource> source = co_await finding;
            if (source)
                recording = source->recordingPath;
        }
        // The transcript is deleted even when withRecording is set but no recording was found.
        QCoro::Task<> removing = m_registry.read(transcriptionFileServiceProvider)->deleteTranscription(path);
        co_await removing;
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (!self)
        co_return;
    // A failure before or during the transcript's deletion leaves the lists and selection alone.
    if (failure) {
        emit messageShown(QStringLiteral("Failed to delete: ") + *failure, failureMessage, true);
        co_return;
    }
    std::optional<QString> recordingFailure;
    if (recording) {
        try {
            QCoro::Task<> removing = recordings->deleteRecording(*recording);
            co_await removing;
        } catch (...) {
            recordingFailure = describeError(std::current_exception());
        }
        // Checked again because the recording's deletion is a second suspension.
        if (!self)
            co_return;
    }
    m_registry.invalidate(allTranscriptionsProvider);
    // A recording kept is pending again; one deleted leaves the list.
    m_registry.invalidate(recordingsListProvider);
    // The deleted transcript can no longer be selected, so the selection is cleared.
    select(QString());
    // The transcript is already gone, so the lists are refreshed first and only the recording's
    // failure is reported.
    if (recordingFailure) {
        emit messageShown(QStringLiteral("Failed to delete: ") + *recordingFailure, failureMessage, true);
        co_return;
    }
    // The message mentions the recording only when one was found for deletion and removed.
    emit messageShown(recording ? QStringLiteral("File and recording deleted")
                                : QStringLiteral("File deleted"),
                      doneMessage, false);
}

void FileBrowserViewModel::transcribePending(const QString &path)
{
    QCoro::Task<> transcribing = transcribePendingNow(path);
    Q_UNUSED(transcribing);
}

QCoro::Task<> FileBrowserViewModel::transcribePendingNow(QString path)
{
    // Busy is tracked per path: the same recording cannot be started twice, but different
    // recordings may run together.
    if (m_list.isBusy(path))
        co_return;
    const QPointer<FileBrowserViewModel> self(this);
    m_list.setBusy(path, true);
    const RecordingTranscriber transcribe = m_registry.read(recordingTranscriberProvider);
    TranscribeOutcome outcome;
    try {
        QCoro::Task<TranscribeOutcome> running = transcribe(path);
        outcome = co_await running;
    } catch (...) {
        outcome.errorMessage = describeError(std::current_exception());
    }
    if (!self)
        co_return;
    m_list.setBusy(path, false);
    // The new transcript becomes the pending selection, which the re-read below makes visible and
    // selects.
    if (outcome.savedPath)
        m_registry.setState(pendingTranscriptionSelectionProvider, outcome.savedPath);
    // Re-read on every outcome, so the pending list also drops a recording whose transcript was
    // saved.
    _invalidateLists();
    // A stop is reported only when nothing was saved. A saved transcript shows no message; its
    // selection is the feedback.
    if (!outcome.savedPath && outcome.stopped) {
        emit messageShown(QStringLiteral("Transcription stopped"), doneMessage, false);
    } else if (!outcome.savedPath) {
        // With neither a save nor an error message, the failure is reported as "No transcript was
        // written".
        const QString why = outcome.errorMessage.value_or(QStringLiteral("No transcript was written"));
        AppLogger::error(QStringLiteral("Transcription of a pending recording failed: ") + why);
        emit messageShown(QStringLiteral("Failed to transcribe: ") + why, failureMessage, true);
    }
}
