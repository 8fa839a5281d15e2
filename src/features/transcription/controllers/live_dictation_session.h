#pragma once

#include "core/audio/audio_recorder.h"
#include "core/transcription/unified_transcription_service.h"
#include "features/settings/models/settings_state.h"
#include "features/transcription/controllers/streaming_transcription_controller.h"
#include "features/transcription/models/streaming_transcription_result.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The live side of one dictation. It keeps the microphone's frames from
// the start of the recording; once the recording has lasted 20 seconds the
// rest is transcribed live, from exactly the next frame on. The part
// recorded before the switch is recognised on its own, with the first
// 3 seconds of the live part as overlap, as soon as those seconds have been
// heard: while the user still speaks, so that the stop waits only for the
// live part's end. Its text is joined in front of the live text. One
// session serves one recording. Create it with std::make_shared: a running
// finish keeps it alive until it ends.
class LiveDictationSession
    : public QObject
    , public std::enable_shared_from_this<LiveDictationSession> {
    Q_OBJECT

public:
    // Recognises a stretch of the recording (PCM16, 16 kHz mono) of the
    // given length in milliseconds, however long it is.
    using Recogniser = std::function<QCoro::Task<TranscriptionResult>(QByteArray pcm, qint64 durationMs)>;

    // A recording that has lasted this long goes live.
    static constexpr std::chrono::seconds liveAfter{20};

    // Starts counting the recorder's frames: create it right before the recording starts.
    LiveDictationSession(std::shared_ptr<AudioRecorder> recorder,
                         std::shared_ptr<UnifiedTranscriptionService> transcription);
    ~LiveDictationSession() override;

    // Whether a recording that has lasted `duration` is to go live now: not
    // yet live, not cancelled, and at least 20 seconds long.
    bool isDue(std::chrono::milliseconds duration) const;
    // Hands every frame from now on to a live transcription with these
    // recognition settings; the frames kept so far are the part before,
    // which `recogniseBefore` hears once the overlap has come in.
    void goLive(std::optional<QString> prompt, std::optional<QString> language,
                TranscriptionQualitySettings quality, RecognitionOptions options, Recogniser recogniseBefore);
    bool isLive() const { return m_live != nullptr; }

    // Ends the live transcription and joins the part before the switch with
    // the live text, given the whole recording as written to disk. A part
    // before whose recognition has not started (the stop came within the
    // overlap) is recognised from the file with `recogniseBefore`. Throws
    // when neither part was heard because recognition failed: that is not a
    // dictation without speech.
    QCoro::Task<QString> finish(QByteArray recording, Recogniser recogniseBefore);
    // Ends it in any state: no frame is counted or transcribed and no live
    // result is published any more. A running finish still returns the
    // part before the switch.
    void cancel();

signals:
    // The live text so far (uncleaned) after a chunk, and the chunks the
    // audio streamed so far gives.
    void liveResult(const StreamingTranscriptionResult &result, int estimatedTotalChunks);

private:
    void _recogniseBefore(QByteArray pcm, const Recogniser &recogniser);

    std::shared_ptr<AudioRecorder> m_recorder;
    std::shared_ptr<UnifiedTranscriptionService> m_transcription;
    bool m_cancelled = false;
    QMetaObject::Connection m_frameKeeper;
    QMetaObject::Connection m_overlapKeeper;
    QByteArray m_before;  // the frames before the switch
    QByteArray m_overlap; // the live part's first frames, up to the overlap
    std::optional<QCoro::Task<TranscriptionResult>> m_beforeRecognition;
    std::shared_ptr<StreamingTranscriptionController> m_live;
};
