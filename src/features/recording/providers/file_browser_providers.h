#pragma once

#include "core/output/transcription_file.h"
#include "features/recording/models/file_list_sort.h"
#include "features/recording/models/recording_transcriber.h"
#include "features/recording/providers/file_browser_notifier.h"
#include "shared/registry/registry.h"

#include <QList>

#include <optional>

// Every transcript file (listTranscriptions), read again when invalidated.
extern const AsyncProvider<QList<TranscriptionFile>> allTranscriptionsProvider;
// The selected transcript's path.
extern const NotifierProvider<FileBrowserNotifier> fileBrowserProvider;
// The listed transcript that is selected; none while the list loads, after it
// failed, or when the selected path is not listed.
extern const Provider<std::optional<TranscriptionFile>> selectedFileProvider;
// The selected transcript's whole text; none when nothing is selected.
extern const AsyncProvider<std::optional<QString>> fileContentProvider;
// Initially by source, ascending.
extern const StateProvider<FileListSort> fileListSortProvider;
extern const NotifierProvider<ColumnWidthsNotifier> columnWidthsProvider;

// How the browser transcribes a recording (its pending rows' "Transcribe" and
// "Re-transcribe"): the file transcription holder's transcribeFile.
extern const Provider<RecordingTranscriber> recordingTranscriberProvider;
// Whether a file transcription is running, so that "Re-transcribe" waits.
extern const Provider<bool> fileTranscriptionRunningProvider;
