/*
 * Assembles a TranscriptionNotifier for tests from scripted parts: a microphone fed by hand, a
 * HeldWhisper recogniser, a chunking service that replays one prepared progress, and a recording
 * holder whose duration the test sets. The fixture owns the settings, and lambdas read them at
 * each call, so a test may change them after construction. Every state the notifier publishes is
 * appended to published, the vocabulary hooks record which domains were corrected, and WAV files
 * land in a temporary folder that recordings() lists. A test starts recording, feeds audio with
 * speak() or dictate(), moves the clock with reachDuration(), then awaits the stop.
 */
#pragma once

// The transcription holder over a scripted microphone, the real WAV writer
// and reader, and a scripted recogniser, with the recording's elapsed time
// in the test's hands.

#include "features/transcription/providers/transcription_notifier.h"
#include "platform/macos/audio_file_service_macos.h"
#include "platform/macos/wav_file_writer_macos.h"
#include "support/held_whisper.h"
#include "support/scripted_microphone.h"

#include <QDir>
#include <QTemporaryDir>

inline constexpr int rate = 16000;
// Two bytes per sample at rate samples a second, as the tests compute offsets: 20 s is 20 × 32000
// = 640 000 bytes.
inline constexpr qsizetype bytesPerSecond = 32000;

// The recording holder with its elapsed time in the test's hands: its own
// clock measures wall time, and a dictation must not take 20 real seconds.
class DrivenRecording : public RecordingNotifier {
public:
    using RecordingNotifier::RecordingNotifier;

    // Copies the current state so only the duration changes, then sets it back; the test thus
    // picks the elapsed time, e.g. 19 900 ms then 20 000 ms to cross a threshold.
    void reachDuration(std::chrono::milliseconds duration)
    {
        RecordingState next = state();
        next.duration = duration;
        setState(next);
    }
};

class ScriptedChunking : public ChunkedTranscriptionService {
public:
    ChunkingProgress last;
    QList<QByteArray> audio;
    QList<std::optional<QString>> prompts;

    // Keeps each pcm and prompt it is given, reports last once through onProgress and returns a
    // copy of it, so a test sets last before the call to choose the outcome; the third argument
    // and the quality settings are ignored.
    QCoro::Task<ChunkingProgress> transcribeWithChunking(QByteArray pcm, std::optional<QString> prompt,
                                                         std::optional<QString>, TranscriptionQualitySettings,
                                                         ProgressListener onProgress) override
    {
        audio.append(pcm);
        prompts.append(prompt);
        onProgress(last);
        co_return ChunkingProgress(last);
    }
    // Always one chunk, whatever the audio's length.
    int calculateChunkCount(const QByteArray &) const override { return 1; }
};

struct Fixture {
    QTemporaryDir folder;
    SettingsState settings;
    std::shared_ptr<ScriptedMicrophone> microphone = std::make_shared<ScriptedMicrophone>();
    std::shared_ptr<HeldWhisper> whisper = std::make_shared<HeldWhisper>();
    std::shared_ptr<ScriptedChunking> chunking = std::make_shared<ScriptedChunking>();
    std::shared_ptr<DrivenRecording> recording;
    std::shared_ptr<TranscriptionNotifier> notifier;
    QList<TranscriptionState> published;
    QStringList corrected; // domain ids the corrections were asked for
    std::optional<TranscriptionVocabulary::Suggestion> suggestion;
    bool suggestionFails = false;

    Fixture()
    {
        settings.recordingAudioDirectory = folder.path();
        settings.maxHallucinationRetries = 1;
        // The settings lambda captures this and returns a copy of settings as they are when it is
        // called.
        recording = std::make_shared<DrivenRecording>(
            microphone, std::make_shared<NoDetector>(), std::make_shared<WavFileWriterMacOS>(),
            [this]() -> QCoro::Task<SettingsState> { co_return SettingsState(settings); });
        TranscriptionVocabulary vocabulary;
        // For domain "general" and an empty customPrompt this yields "general prompt ".
        vocabulary.initialPrompt = [](const SettingsState &current, const QString &domainId) {
            return std::optional<QString>(domainId + QStringLiteral(" prompt ") + current.customPrompt);
        };
        vocabulary.applyCorrections = [this](const QString &text, const QString &domainId) {
            corrected.append(domainId);
            // Turns the spaced letters "c a d" into "CAD", e.g. "c a d parts" becomes "CAD parts".
            return QString(text).replace(QStringLiteral("c a d"), QStringLiteral("CAD"));
        };
        vocabulary.suggestDomain =
            [this]() -> QCoro::Task<std::optional<TranscriptionVocabulary::Suggestion>> {
            // With suggestionFails set, the suggestion throws; otherwise it returns suggestion,
            // which stays empty unless the test fills it.
            if (suggestionFails)
                throw AppException(QStringLiteral("no window"));
            co_return suggestion;
        };
        // Built after recording, which it takes as its recording holder; the chunking service and
        // microphone are the same objects the test feeds and inspects.
        notifier = std::make_shared<TranscriptionNotifier>(
            recording, std::make_shared<UnifiedTranscriptionService>(whisper),
            std::make_shared<AudioFileServiceMacOS>(ChannelMessenger::instance()), chunking, microphone,
            [this] { return settings; }, vocabulary);
        notifier->addListener([this](const TranscriptionState &state) { published.append(state); });
    }

    // Records `samples` of speech in frames of a tenth of a second and stops.
    QCoro::Task<QString> dictate(int samples)
    {
        QCoro::Task<> starting = notifier->startRecording();
        co_await starting;
        const QByteArray pcm = testSpeech(samples);
        // Frames of 3200 bytes are 1600 samples, a tenth of a second at rate; the last frame may
        // be shorter, e.g. 16 100 samples give ten full frames and one of 200 bytes.
        for (qsizetype at = 0; at < pcm.size(); at += 3200)
            microphone->deliver(pcm.mid(at, 3200));
        QCoro::Task<DictationTranscript> stopping = notifier->stopRecordingAndTranscribe();
        const DictationTranscript transcript = co_await stopping;
        co_return transcript.text;
    }
    void speak(const QByteArray &pcm)
    {
        for (qsizetype at = 0; at < pcm.size(); at += 3200)
            microphone->deliver(pcm.mid(at, 3200));
    }
    // Times the live transcription was switched on.
    int streamingStarts() const
    {
        int starts = 0;
        // Counts each rise from not streaming to streaming between neighbouring states: false,
        // true, true, false, true gives 2; a first state that is already streaming is not counted.
        for (qsizetype i = 1; i < published.size(); ++i)
            starts += published.at(i).isStreaming && !published.at(i - 1).isStreaming;
        return starts;
    }
    // File names only, not full paths.
    QStringList recordings() const { return QDir(folder.path()).entryList({QStringLiteral("*.wav")}); }
};
