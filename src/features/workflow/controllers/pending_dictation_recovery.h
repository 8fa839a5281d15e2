#pragma once

#include "core/recordings/pending_dictations.h"
#include "features/upload/providers/upload_notifier.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

// At start: the dictations that a quit, a logout or a crash cut off before
// their text landed are transcribed from their recordings, one after
// another, and saved as transcripts; nothing is pasted, the user being
// somewhere else by now. Each leaves the list once tried, so that a
// recording that cannot be transcribed is not tried at every start; it
// stays in the recordings to try by hand.
class PendingDictationRecovery {
public:
    // Transcribes and saves one recording; true when its text was saved.
    using Transcribe = std::function<QCoro::Task<bool>(QString recordingPath)>;

    PendingDictationRecovery(std::shared_ptr<PendingDictations> pending, Transcribe transcribe);

    // Through the file transcription the window shows, once it is free: its
    // progress and text are on the home page, and the transcript is filed,
    // whatever the auto-save mode, as the dictation it was.
    static Transcribe throughUpload(std::shared_ptr<UploadNotifier> upload);

    // How many were transcribed and saved.
    QCoro::Task<int> run();

    // What the user is told after `count` were saved; empty for none.
    static QString message(int count);

private:
    std::shared_ptr<PendingDictations> m_pending;
    Transcribe m_transcribe;
};
