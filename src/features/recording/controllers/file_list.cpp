/*
 * Builds the flat row table that the file browser shows, from two source lists and a sort. Each
 * setter stores its input and, only when that input differs, rebuilds every row in one model
 * reset. Each rebuild works out all display strings once and a path-to-row index. Selection and
 * busy marks live outside the rows and are keyed by path, so they survive rebuilds, and changing
 * them sends dataChanged for the affected rows only. Every lookup by path goes through the index.
 */
#include "file_list.h"

#include "features/recording/models/file_browser_rules.h"
#include "features/recording/models/transcription_file_display.h"

FileList::FileList(QObject *parent)
    : QAbstractListModel(parent)
{}

int FileList::rowCount(const QModelIndex &parent) const
{
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : count();
}

QVariant FileList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const Row &row = m_rows[size_t(index.row())];
    switch (role) {
    case KindRole:
        return int(row.kind);
    case PathRole:
        return row.path;
    case CreatedRole:
        return row.created;
    case SourceTypeRole:
        return row.sourceType;
    case NameRole:
        return row.name;
    case SizeRole:
        return row.size;
    case SelectedRole:
        // Only transcript rows report selected, so a pending recording at the selected path stays
        // unmarked.
        return m_selected && *m_selected == row.path && row.kind == RowKind::Transcript;
    case BusyRole:
        return m_busy.contains(row.path);
    default:
        return {};
    }
}

QHash<int, QByteArray> FileList::roleNames() const
{
    return {
        {KindRole, "kind"}, {PathRole, "path"}, {CreatedRole, "created"},   {SourceTypeRole, "sourceType"},
        {NameRole, "name"}, {SizeRole, "size"}, {SelectedRole, "selected"}, {BusyRole, "busy"}};
}

void FileList::setPending(const QList<RecordingFile> &recordings)
{
    // Equal input skips the model reset and the countChanged signal.
    if (recordings == m_pending)
        return;
    m_pending = recordings;
    _rebuild();
}

void FileList::setTranscripts(const QList<TranscriptionFile> &transcripts)
{
    if (transcripts == m_transcripts)
        return;
    m_transcripts = transcripts;
    _rebuild();
}

void FileList::setSort(FileListSort sort)
{
    if (sort == m_sort)
        return;
    m_sort = sort;
    _rebuild();
}

void FileList::_rebuild()
{
    beginResetModel();
    m_rows.clear();
    m_rowByPath.clear();
    m_rows.reserve(size_t(m_pending.size() + m_transcripts.size()));
    // Pending recordings come first, in the order given, with a fixed source text; only
    // transcripts pass through the sort.
    for (const RecordingFile &recording : m_pending) {
        m_rows.push_back({RowKind::PendingRecording, recording.filePath,
                          FileBrowserRules::formatCreated(recording.createdAt),
                          QStringLiteral("Orphaned File"), recording.fileName,
                          FileBrowserRules::formatSize(recording.sizeBytes)});
    }
    for (const TranscriptionFile &file : sortTranscriptions(m_transcripts, m_sort)) {
        m_rows.push_back({RowKind::Transcript, file.path, FileBrowserRules::formatCreated(file.created),
                          TranscriptionFileDisplay::sourceType(file),
                          TranscriptionFileDisplay::displayName(file),
                          FileBrowserRules::formatSize(file.size)});
    }
    // The index is filled after every row is placed, so it matches the final order; if two rows
    // share a path, the later row's number replaces the earlier one's.
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rowByPath.insert(m_rows[i].path, int(i));
    endResetModel();
    // Sent after every rebuild, even when the number of rows is the same.
    emit countChanged();
}

void FileList::_rowChanged(const QString &path, int role)
{
    const int row = rowOf(path);
    // A path with no row, such as a selection that is no longer listed, sends nothing.
    if (row >= 0)
        emit dataChanged(index(row), index(row), {role});
}

void FileList::setSelectedPath(const std::optional<QString> &path)
{
    if (path == m_selected)
        return;
    // Both the old row and the new row are refreshed, so at most one row shows as selected.
    const std::optional<QString> previous = m_selected;
    m_selected = path;
    if (previous)
        _rowChanged(*previous, SelectedRole);
    if (path)
        _rowChanged(*path, SelectedRole);
}

void FileList::setBusy(const QString &path, bool busy)
{
    // Marking a busy path busy, or clearing one that is not busy, does nothing and sends nothing.
    if (busy == m_busy.contains(path))
        return;
    if (busy)
        m_busy.insert(path);
    else
        m_busy.remove(path);
    _rowChanged(path, BusyRole);
}

int FileList::rowOf(const QString &path) const
{
    return m_rowByPath.value(path, -1);
}

QString FileList::pathAt(int row) const
{
    // Rows out of range, such as -1 from rowOf, give an empty string instead of failing.
    return row >= 0 && row < count() ? m_rows[size_t(row)].path : QString();
}

QString FileList::nameAt(int row) const
{
    return row >= 0 && row < count() ? m_rows[size_t(row)].name : QString();
}

bool FileList::hasTranscript(const QString &path) const
{
    const int row = rowOf(path);
    return row >= 0 && m_rows[size_t(row)].kind == RowKind::Transcript;
}
