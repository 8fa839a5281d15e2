#pragma once

#include "core/output/transcription_file.h"

#include <QList>

enum class FileListSortColumn { name, created, size, source };
enum class FileListSortDirection { ascending, descending };

// How the file browser orders its transcripts.
struct FileListSort {
    FileListSortColumn column = FileListSortColumn::source;
    FileListSortDirection direction = FileListSortDirection::ascending;

    // The same column flips the direction; another becomes the column, descending.
    FileListSort toggleOrSet(FileListSortColumn clicked) const;

    bool operator==(const FileListSort &) const = default;
};

// A sorted copy: by display name (case-blind), creation time, size, or by
// source kind ("Live" < "Unknown" < "Upload") with ties newest first;
// descending reverses the whole comparison, tie rule included.
QList<TranscriptionFile> sortTranscriptions(const QList<TranscriptionFile> &files, FileListSort sort);
