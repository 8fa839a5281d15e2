/*
 * Sorts transcript lists for the file browser: each file's text key is worked out once, pointers
 * to the files are stable-sorted, then the files are copied out in that order. toggleOrSet gives
 * the next sort when a column header is clicked.
 */
#include "file_list_sort.h"

#include "features/recording/models/transcription_file_display.h"

#include <algorithm>
#include <vector>

namespace {

// Each key worked out once per sort, not once per comparison.
struct Keyed {
    // Empty for the created and size columns, which compare the file's own fields.
    QString key;
    // Points into the caller's list, which stays alive for the whole sort.
    const TranscriptionFile *file;
};

// Negative, zero or positive, as `a` sorts before, with or after `b` ascending.
int compare(const Keyed &a, const Keyed &b, FileListSortColumn column)
{
    switch (column) {
    case FileListSortColumn::name:
        // Case-sensitive comparison, which is why keyOf lowercases the name.
        return a.key.compare(b.key);
    case FileListSortColumn::created:
        return a.file->created < b.file->created ? -1 : (b.file->created < a.file->created ? 1 : 0);
    case FileListSortColumn::size:
        return a.file->size < b.file->size ? -1 : (b.file->size < a.file->size ? 1 : 0);
    case FileListSortColumn::source:
        // A nonzero result settles it; only equal kinds reach the time comparison.
        if (const int kinds = a.key.compare(b.key))
            return kinds;
        // Ties newest first.
        return b.file->created < a.file->created ? -1 : (a.file->created < b.file->created ? 1 : 0);
    }
    return 0;
}

QString keyOf(const TranscriptionFile &file, FileListSortColumn column)
{
    switch (column) {
    case FileListSortColumn::name:
        return TranscriptionFileDisplay::displayName(file).toLower();
    case FileListSortColumn::source:
        return TranscriptionFileDisplay::sourceType(file);
    case FileListSortColumn::created:
    case FileListSortColumn::size:
        break;
    }
    return {};
}

} // namespace

FileListSort FileListSort::toggleOrSet(FileListSortColumn clicked) const
{
    if (clicked == column)
        return {column, direction == FileListSortDirection::ascending ? FileListSortDirection::descending
                                                                      : FileListSortDirection::ascending};
    // A new column starts descending: clicking size while sorted by name lists the largest first,
    // and a second click on size flips to ascending.
    return {clicked, FileListSortDirection::descending};
}

QList<TranscriptionFile> sortTranscriptions(const QList<TranscriptionFile> &files, FileListSort sort)
{
    std::vector<Keyed> keyed;
    keyed.reserve(files.size());
    for (const TranscriptionFile &file : files)
        keyed.push_back({keyOf(file, sort.column), &file});
    const bool ascending = sort.direction == FileListSortDirection::ascending;
    // Descending swaps the test instead of reversing the result, so equal files keep their input
    // order in both directions.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed &a, const Keyed &b) {
        const int order = compare(a, b, sort.column);
        // A tie, e.g. two files of the same size, gives false either way and stays in place.
        return ascending ? order < 0 : order > 0;
    });
    QList<TranscriptionFile> sorted;
    sorted.reserve(files.size());
    for (const Keyed &entry : keyed)
        sorted.append(*entry.file);
    return sorted;
}
