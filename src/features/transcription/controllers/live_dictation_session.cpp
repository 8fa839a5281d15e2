/*
 * Runs one dictation in two parts. Frames are kept from the start until goLive; after that a
 * StreamingTranscriptionController receives every further frame. The kept part is recognised
 * separately by a caller-supplied Recogniser, padded with the first overlap bytes of live audio.
 * finish awaits that recognition, then the controller's final text, and merges the two with
 * TextMerger. cancel detaches every connection and disposes the controller. Both finish and the
 * destructor call it, so a session serves a single recording.
 */
#include "live_dictation_session.h"

#include "core/audio/models/chunking_config.h"
#include "core/audio/text_merger.h"
#include "shared/utils/app_exception.h"
#include "shared/utils/app_logger.h"

#include <algorithm>

namespace {

// PCM16 mono at 16 kHz: 16000 samples of 2 bytes each per second.
constexpr qint64 bytesPerSecond = 32000;

qint64 overlapBytes()
{
    // Samples to bytes at two bytes per sample. If the config gave 48000 samples, this would be
    // 96000 bytes, which is 3 s at 32000 bytes per second.
    return ChunkingConfig().overlapSamples() * 2;
}

} // namespace

LiveDictationSession::LiveDictationSession(std::shared_ptr<AudioRecorder> recorder,
                                           std::shared_ptr<UnifiedTranscriptionService> transcription)
    : m_recorder(std::move(recorder))
    , m_transcription(std::move(transcription))
{
    // Without a recorder nothing is kept, and both isDue and goLive refuse, so the session never
    // goes live.
    if (m_recorder)
        m_frameKeeper = QObject::connect(m_recorder.get(), &AudioRecorder::audioFrame, this,
                                         [this](const QByteArray &frame) { m_before += frame; });
}

LiveDictationSession::~LiveDictationSession()
{
    cancel();
}

bool LiveDictationSession::isDue(std::chrono::milliseconds duration) const
{
    // With liveAfter at 20 s, a duration of 19999 ms gives false and 20000 ms gives true.
    return !m_cancelled && !m_live && m_recorder && duration >= liveAfter;
}

void LiveDictationSession::goLive(std::optional<QString> prompt, std::optional<QString> language,
                                  TranscriptionQualitySettings quality, RecognitionOptions options,
                                  Recogniser recogniseBefore)
{
    if (m_cancelled || m_live || !m_recorder)
        return;
    // From here on the live controller has the frames: the two parts of the
    // recording meet exactly at this frame.
    QObject::disconnect(m_frameKeeper);
    // With nothing kept before the switch there is no part to recognise, so no overlap is gathered
    // and m_beforeRecognition stays empty.
    if (!m_before.isEmpty()) {
        m_overlapKeeper =
            QObject::connect(m_recorder.get(), &AudioRecorder::audioFrame, this,
                             [this, recogniser = std::move(recogniseBefore)](const QByteArray &frame) {
                                 m_overlap += frame;
                                 // Frames arrive in pieces, so the overlap is gathered until it
                                 // reaches the target size and then cut to exactly that size.
                                 // Recognition starts once, and the connection then drops itself.
                                 if (m_overlap.size() < overlapBytes())
                                     return;
                                 m_overlap.truncate(overlapBytes());
                                 _recogniseBefore(m_before + m_overlap, recogniser);
                                 QObject::disconnect(m_overlapKeeper);
                             });
    }
    m_live = std::make_shared<StreamingTranscriptionController>(std::move(prompt), std::move(language),
                                                                quality, m_transcription, options);
    StreamingTranscriptionController *source = m_live.get();
    // source is captured as a raw pointer; cancel disconnects every signal of m_live from this
    // session before releasing it.
    QObject::connect(source, &StreamingTranscriptionController::partialResult, this,
                     [this, source](const StreamingTranscriptionResult &result) {
                         emit liveResult(result, source->estimatedTotalChunks());
                     });
    m_live->startStreaming(m_recorder.get());
}

QCoro::Task<QString> LiveDictationSession::finish(QByteArray recording, Recogniser recogniseBefore)
{
    // self keeps the session alive across the awaits below. live is copied because cancel, which
    // may run meanwhile, resets m_live.
    const auto self = shared_from_this();
    const std::shared_ptr<StreamingTranscriptionController> live = m_live;

    // Stopped before the overlap was heard: the part before is recognised
    // now, from the file, with what it holds of the overlap.
    if (!m_beforeRecognition) {
        QObject::disconnect(m_overlapKeeper);
        // The file may hold fewer bytes than were kept, so the part before is bounded by the
        // recording. Example: 640000 kept bytes plus a 96000-byte overlap takes the first 736000
        // bytes, or the whole recording if it is shorter.
        const qint64 before = std::min<qint64>(m_before.size(), recording.size());
        if (before > 0)
            _recogniseBefore(recording.left(std::min<qint64>(before + overlapBytes(), recording.size())),
                             recogniseBefore);
    }

    std::exception_ptr failure;
    QString text;
    try {
        QString preStreaming;
        std::optional<QString> preFailure;
        // A failure of the part before is recorded, not thrown, so the live text can still be
        // returned.
        if (m_beforeRecognition) {
            try {
                const TranscriptionResult result = co_await *m_beforeRecognition;
                preStreaming = result.text.trimmed();
                AppLogger::info(
                    QStringLiteral("Pre-streaming transcription: %1 chars").arg(preStreaming.size()));
            } catch (...) {
                preFailure = describeError(std::current_exception());
            }
            if (preFailure)
                AppLogger::error(QStringLiteral("Pre-streaming transcription failed"), *preFailure);
        }

        QString liveText;
        if (live) {
            QCoro::Task<QString> finalizing = live->stopAndFinalize();
            liveText = co_await finalizing;
        }

        // When both parts are heard, the pre-streaming text goes in front. When only one is heard,
        // it is used as it is. When neither is heard, the text is empty.
        if (!preStreaming.isEmpty() && !liveText.isEmpty()) {
            text = TextMerger().merge(preStreaming, liveText);
            AppLogger::info(
                QStringLiteral("Merged pre-streaming (%1 chars) with streaming (%2 chars) = %3 chars")
                    .arg(preStreaming.size())
                    .arg(liveText.size())
                    .arg(text.size()));
        } else if (!preStreaming.isEmpty()) {
            text = preStreaming;
        } else {
            text = liveText;
        }
        // Nothing heard because recognition failed is not silence: an empty
        // text would have the recording discarded as a dictation without speech.
        const std::optional<QString> lastFailure = preFailure ? preFailure
                                                   : live     ? live->lastFailure()
                                                              : std::nullopt;
        // The message names the pre-streaming failure when there is one, and the live controller's
        // last failure otherwise.
        if (text.trimmed().isEmpty() && lastFailure)
            throw AppException(QStringLiteral("Live transcription failed: ") + *lastFailure);
    } catch (...) {
        failure = std::current_exception();
    }
    // cancel runs whether the body succeeded or threw, so the controller is disposed before any
    // error reaches the caller.
    cancel();
    if (failure)
        std::rethrow_exception(failure);
    co_return text;
}

// The audio the live controller never saw is recognised on its own, with
// the first seconds the controller did see as overlap: a word spoken across
// the switch is heard whole once, and the merger drops the words both parts
// heard.
void LiveDictationSession::_recogniseBefore(QByteArray pcm, const Recogniser &recogniser)
{
    // Integer milliseconds at 32000 bytes per second; for example, 736000 bytes gives 23000 ms.
    const qint64 durationMs = pcm.size() * 1000 / bytesPerSecond;
    AppLogger::info(QStringLiteral("Recognising the %1 ms before live transcription").arg(durationMs));
    // The stored task is what finish awaits. Its presence is also how finish tells that the part
    // before already has a recognition.
    m_beforeRecognition.emplace(recogniser(std::move(pcm), durationMs));
}

void LiveDictationSession::cancel()
{
    // Once set, isDue and goLive refuse. Disconnecting a connection that was never made or was
    // already dropped has no effect.
    m_cancelled = true;
    QObject::disconnect(m_frameKeeper);
    QObject::disconnect(m_overlapKeeper);
    if (m_live) {
        // partialResult is detached before dispose, so no liveResult is emitted after cancelling.
        QObject::disconnect(m_live.get(), nullptr, this, nullptr);
        m_live->dispose();
        m_live.reset();
    }
}
