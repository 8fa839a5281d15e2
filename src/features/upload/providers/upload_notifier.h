#pragma once

#include "core/audio/audio_file_service.h"
#include "core/history/transcription_history_service.h"
#include "core/output/transcription_file_service.h"
#include "core/transcription/chunked_transcription_service.h"
#include "core/transcription/unified_transcription_service.h"
#include "features/settings/models/settings_state.h"
#include "features/transcription/providers/transcription_notifier.h"
#include "features/upload/models/upload_state.h"
#include "shared/registry/state_notifier.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>

// What one file transcription works with, taken when the run starts: a
// settings change or a rebuilt service meanwhile leaves the run alone.
struct UploadRunContext {
    std::shared_ptr<AudioFileService> audioFiles;
    std::shared_ptr<UnifiedTranscriptionService> transcription;
    std::shared_ptr<ChunkedTranscriptionService> chunked;
    std::shared_ptr<TranscriptionFileService> transcriptFiles;
    std::shared_ptr<TranscriptionHistoryService> history;
    SettingsState settings;
    // The recogniser's initial prompt for these settings.
    std::optional<QString> initialPrompt;
    // The domain's corrections for these settings (the text as it is when off).
    std::function<QString(const QString &)> correct;
};

// One audio file from its choice to a saved transcript: loads it, transcribes
// it in one run or, past one run's length, chunk by chunk (stoppable between
// chunks), cleans and corrects the text, saves the transcript file and a
// history row, and mirrors its progress into the transcription state.
//
// One run at a time: a start while one is busy is refused with a notice and
// the running one goes on. Create it with std::make_shared: a running
// operation keeps it alive until it ends.
class UploadNotifier
    : public StateNotifier<UploadState>
    , public std::enable_shared_from_this<UploadNotifier> {
public:
    struct Dependencies {
        // Read at the start of every run.
        std::function<UploadRunContext()> runContext;
        // The transcription holder of the moment (may give none).
        std::function<std::shared_ptr<TranscriptionNotifier>()> transcriptionState;
        // The file-open dialog for one audio file.
        std::function<QCoro::Task<std::optional<QString>>()> pickFile;
        // A transcript file was written: the file list is to be read again.
        std::function<void()> transcriptSaved;
    };
    using NoticeListener = std::function<void(const QString &message)>;

    // Shown when a start is refused because a file is being transcribed.
    static QString busyNotice() { return QStringLiteral("A file is already being transcribed"); }

    explicit UploadNotifier(Dependencies dependencies);

    // Opens the file dialog and transcribes the chosen file: the text, or
    // none when nothing was picked, recognised, or the run failed or was refused.
    QCoro::Task<std::optional<QString>> selectAndTranscribe();
    // Transcribes the file at `path`, filing the transcript under `source`:
    // the saved transcript's path, or none. `alwaysSave`: the transcript file
    // is written whatever the auto-save setting (the user asked for this one).
    QCoro::Task<std::optional<QString>>
    transcribeFile(QString path, TranscriptionFileSource source = TranscriptionFileSource::fileUpload,
                   bool alwaysSave = false);
    // Stops a chunked transcription after the chunk in progress.
    void cancelTranscription();

    // Messages for the user that are not part of the state (a refused start).
    int addNoticeListener(NoticeListener listener);
    void removeNoticeListener(int id);

protected:
    bool updateShouldNotify(const UploadState &previous, const UploadState &next) override
    {
        return previous != next;
    }

private:
    bool _refuseWhileBusy();
    void _publish(UploadState next);
    // Clears what belongs to the previous file and stamps the start.
    UploadState _freshRun(UploadStatus status) const;
    QCoro::Task<std::optional<QString>> _transcribe(QString path, QString failurePrefix);
    QCoro::Task<std::optional<QString>> _direct(const UploadRunContext &context,
                                                const AudioFileResult &audio);
    QCoro::Task<std::optional<QString>> _chunked(const UploadRunContext &context,
                                                 const AudioFileResult &audio);
    // The run's save problems as one message, or none.
    std::optional<QString> _saveProblem() const;
    QCoro::Task<std::optional<QString>> _saveTranscriptFile(const UploadRunContext &context, QString text,
                                                            double durationSeconds,
                                                            std::optional<double> confidence);
    QCoro::Task<> _saveHistory(const UploadRunContext &context, QString text, qint64 durationMs,
                               std::optional<QString> language, double confidence,
                               std::optional<int> chunkCount, std::optional<QString> savedFilePath);
    void _fail(std::exception_ptr failure, const QString &prefix);
    void _mirror(TranscriptionStatus status, std::optional<QString> errorMessage = std::nullopt);
    void _mirrorResult(const QString &text, qint64 processingMs, std::optional<QString> language,
                       double confidence);
    void _notice(const QString &message);

    Dependencies m_dependencies;
    bool m_cancelRequested = false;
    TranscriptionFileSource m_source = TranscriptionFileSource::fileUpload;
    // What the run's text could not be kept in, for the user; the text itself
    // stays on screen with it.
    QStringList m_saveProblems;
    bool m_alwaysSave = false;
    std::map<int, NoticeListener> m_noticeListeners;
    int m_lastNoticeListener = 0;
};
