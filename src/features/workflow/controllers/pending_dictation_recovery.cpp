/*
 * Transcribes recordings left on the pending list by the last session, one at a time, through an
 * injected Transcribe function, and counts those whose text was saved. throughUpload builds that
 * function on top of the upload notifier: it waits until the notifier is idle, then runs a file
 * transcription filed as a live recording. run takes every path off the list after trying it,
 * whether it saved, gave no text or threw. It then prunes entries whose files are gone. message
 * turns the returned count into the notice for the user.
 */
#include "pending_dictation_recovery.h"

#include "shared/utils/app_logger.h"
#include "shared/utils/async_delay.h"
#include "shared/utils/error_for_user.h"

PendingDictationRecovery::PendingDictationRecovery(std::shared_ptr<PendingDictations> pending,
                                                   Transcribe transcribe)
    : m_pending(std::move(pending))
    , m_transcribe(std::move(transcribe))
{}

PendingDictationRecovery::Transcribe
PendingDictationRecovery::throughUpload(std::shared_ptr<UploadNotifier> upload)
{
    // The lambda holds a shared_ptr to the notifier, so the notifier stays alive for as long as
    // the returned function exists.
    return [upload](QString path) -> QCoro::Task<bool> {
        // Polls every 200 ms instead of starting at once, so this recording waits until the file
        // already running has finished.
        while (upload->state().isBusy()) { // a file the user dropped first
            QCoro::Task<> waiting = delay(std::chrono::milliseconds(200));
            co_await waiting;
        }
        QCoro::Task<std::optional<QString>> running =
            upload->transcribeFile(path, TranscriptionFileSource::liveRecording, true);
        const std::optional<QString> saved = co_await running;
        // Success means the notifier returned a path; an empty optional counts as no text rather
        // than as a failure.
        co_return saved.has_value();
    };
}

QCoro::Task<int> PendingDictationRecovery::run()
{
    // Copies the members into the coroutine frame before the first suspension, so the shared list
    // and the function stay alive across every await even if this object goes away.
    const std::shared_ptr<PendingDictations> pending = m_pending;
    const Transcribe transcribe = m_transcribe;
    const QStringList recordings = pending->recordings();
    if (recordings.isEmpty()) {
        // Runs even with nothing to transcribe, so stale entries are still pruned.
        pending->forgetMissing();
        co_return 0;
    }
    AppLogger::info(QStringLiteral("Transcribing %1 dictation(s) left unfinished at the last quit")
                        .arg(recordings.size()));
    int saved = 0;
    for (const QString &path : recordings) {
        bool done = false;
        std::optional<QString> failure;
        try {
            QCoro::Task<bool> transcribing = transcribe(path);
            done = co_await transcribing;
        } catch (...) {
            failure = describeError(std::current_exception());
        }
        if (failure)
            AppLogger::error(QStringLiteral("Unfinished dictation not transcribed: ") + *failure);
        else if (!done)
            AppLogger::warning(QStringLiteral("Unfinished dictation gave no text: ") + path);
        saved += done ? 1 : 0;
        // Removed after every attempt, so a recording that always fails is not tried again at each
        // start.
        pending->remove(path);
    }
    pending->forgetMissing();
    co_return saved;
}

QString PendingDictationRecovery::message(int count)
{
    // Zero or a negative count gives an empty string, meaning nothing to announce.
    if (count <= 0)
        return QString();
    if (count == 1)
        return QStringLiteral("1 dictation left unfinished when Quillet last quit was transcribed and saved");
    return QStringLiteral("%1 dictations left unfinished when Quillet last quit were transcribed and saved")
        .arg(count);
}
