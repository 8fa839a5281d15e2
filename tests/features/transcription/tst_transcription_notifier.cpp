// The transcription holder over a scripted microphone, the real WAV writer
// and reader, and a scripted recogniser: a dictation from start to cleaned
// text, the choice between one run and chunks, the prompt and corrections,
// every failure ending as an error that keeps the recording, and the switch
// to live transcription at 20 seconds.

#include "features/transcription/providers/transcription_notifier.h"
#include "platform/macos/audio_file_service_macos.h"
#include "platform/macos/wav_file_writer_macos.h"
#include "support/await_task.h"
#include "support/held_whisper.h"
#include "support/log_capture.h"
#include "support/scripted_microphone.h"
#include "support/scripted_whisper.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int rate = 16000;
constexpr qsizetype bytesPerSecond = 32000;

// The recording holder with its elapsed time in the test's hands: its own
// clock measures wall time, and a dictation must not take 20 real seconds.
class DrivenRecording : public RecordingNotifier {
public:
    using RecordingNotifier::RecordingNotifier;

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

    QCoro::Task<ChunkingProgress> transcribeWithChunking(QByteArray pcm, std::optional<QString> prompt,
                                                         std::optional<QString>, TranscriptionQualitySettings,
                                                         ProgressListener onProgress) override
    {
        audio.append(pcm);
        prompts.append(prompt);
        onProgress(last);
        co_return ChunkingProgress(last);
    }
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
        recording = std::make_shared<DrivenRecording>(
            microphone, std::make_shared<NoDetector>(), std::make_shared<WavFileWriterMacOS>(),
            [this]() -> QCoro::Task<SettingsState> { co_return SettingsState(settings); });
        TranscriptionVocabulary vocabulary;
        vocabulary.initialPrompt = [](const SettingsState &current, const QString &domainId) {
            return std::optional<QString>(domainId + QStringLiteral(" prompt ") + current.customPrompt);
        };
        vocabulary.applyCorrections = [this](const QString &text, const QString &domainId) {
            corrected.append(domainId);
            return QString(text).replace(QStringLiteral("c a d"), QStringLiteral("CAD"));
        };
        vocabulary.suggestDomain = [this]() -> QCoro::Task<std::optional<TranscriptionVocabulary::Suggestion>> {
            if (suggestionFails)
                throw AppException(QStringLiteral("no window"));
            co_return suggestion;
        };
        notifier = std::make_shared<TranscriptionNotifier>(
            recording, std::make_shared<UnifiedTranscriptionService>(whisper),
            std::make_shared<AudioFileServiceMacOS>(), chunking, microphone, [this] { return settings; },
            vocabulary);
        notifier->addListener([this](const TranscriptionState &state) { published.append(state); });
    }

    // Records `samples` of speech in frames of a tenth of a second and stops.
    QCoro::Task<QString> dictate(int samples)
    {
        QCoro::Task<> starting = notifier->startRecording();
        co_await starting;
        const QByteArray pcm = testSpeech(samples);
        for (qsizetype at = 0; at < pcm.size(); at += 3200)
            microphone->deliver(pcm.mid(at, 3200));
        QCoro::Task<QString> stopping = notifier->stopRecordingAndTranscribe();
        co_return co_await stopping;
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
        for (qsizetype i = 1; i < published.size(); ++i)
            starts += published.at(i).isStreaming && !published.at(i - 1).isStreaming;
        return starts;
    }
    QStringList recordings() const { return QDir(folder.path()).entryList({QStringLiteral("*.wav")}); }
};

} // namespace

class TestTranscriptionNotifier : public QObject {
    Q_OBJECT

private slots:
    void dictationBecomesCleanedText();
    void longAudioGoesThroughChunks_data();
    void longAudioGoesThroughChunks();
    void failuresKeepTheRecording_data();
    void failuresKeepTheRecording();
    void silenceCompletesWithEmptyText();
    void promptAndCorrectionsFollowTheSettings_data();
    void promptAndCorrectionsFollowTheSettings();
    void failedDomainDetectionIsIgnored();
    void mirrorsTheRecording();
    void startFailureIsPublishedAndRethrown();
    void uploadProgressIsMirrored();

    void streamingStartsAtTwentySeconds_data();
    void streamingStartsAtTwentySeconds();
    void liveDictationJoinsBothParts_data();
    void liveDictationJoinsBothParts();
    void recordingStoppedAtTheSwitchIsRecognised();
    void liveChunkFailureIsNotFatal();
    void nothingRecognisedIsAnErrorNotSilence_data();
    void nothingRecognisedIsAnErrorNotSilence();
    void resetDuringStreamingPublishesNoMoreLiveResults();
    void recordingErrorEndsStreaming();
    void resetWhileFinalizing();
};

void TestTranscriptionNotifier::dictationBecomesCleanedText()
{
    Fixture f;
    f.whisper->answers = {{QStringLiteral("[BLANK_AUDIO]  Hello   world "), 0.8}};
    const QString text = awaitTask(f.dictate(32000));

    QCOMPARE(text, QStringLiteral("Hello world"));
    const TranscriptionState &state = f.notifier->state();
    QCOMPARE(state.status, TranscriptionStatus::completed);
    QCOMPARE(state.transcribedText, QStringLiteral("Hello world"));
    QCOMPARE(state.confidence, 0.8);
    QCOMPARE(state.language, QStringLiteral("en"));
    QVERIFY(state.transcriptionDurationMs && *state.transcriptionDurationMs >= 0);
    QVERIFY(state.updatedAt && state.startedAt);
    QVERIFY(!state.errorMessage);
    // The recogniser heard exactly what the microphone gave, read back from the kept file.
    QCOMPARE(f.whisper->audio.size(), 1);
    QCOMPARE(f.whisper->audio.first(), testSpeech(32000));
    QCOMPARE(f.whisper->languages.first(), std::nullopt); // "auto" detects
    QCOMPARE(f.recordings().size(), 1);
    QCOMPARE(f.chunking->audio.size(), 0);

    QList<TranscriptionStatus> phases;
    for (const auto &published : std::as_const(f.published))
        if (phases.isEmpty() || phases.last() != published.status)
            phases.append(published.status);
    QCOMPARE(phases, (QList<TranscriptionStatus>{TranscriptionStatus::recording, TranscriptionStatus::transcribing,
                                                 TranscriptionStatus::completed}));
}

void TestTranscriptionNotifier::longAudioGoesThroughChunks_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<bool>("chunked");
    // One run takes at most 30 s; a 30.9 s dictation must not be refused for its length.
    QTest::newRow("30 s exactly: one run") << 480000 << false;
    QTest::newRow("one sample more: chunks") << 480001 << true;
    QTest::newRow("30.9 s: chunks") << 494400 << true;
    QTest::newRow("60 s: chunks") << 960000 << true;
}

void TestTranscriptionNotifier::longAudioGoesThroughChunks()
{
    QFETCH(int, samples);
    QFETCH(bool, chunked);
    Fixture f;
    f.whisper->answers = {{QStringLiteral("one run"), 0.7}};
    f.chunking->last.phase = ChunkingPhase::completed;
    f.chunking->last.partialText = QStringLiteral("merged  [MUSIC] chunks");
    f.chunking->last.aggregatedConfidence = 0.6;

    const QString text = awaitTask(f.dictate(samples));

    QCOMPARE(text, chunked ? QStringLiteral("merged chunks") : QStringLiteral("one run"));
    QCOMPARE(f.chunking->audio.size(), chunked ? 1 : 0);
    QCOMPARE(f.whisper->audio.size(), chunked ? 0 : 1);
    if (chunked) {
        QCOMPARE(f.chunking->audio.first().size(), qsizetype(samples) * 2);
        QCOMPARE(f.chunking->prompts.first(), QStringLiteral("general prompt "));
    }
    const TranscriptionState &state = f.notifier->state();
    QCOMPARE(state.confidence, chunked ? 0.6 : 0.7);
    QCOMPARE(state.language.has_value(), !chunked); // chunks report no language
}

void TestTranscriptionNotifier::failuresKeepTheRecording_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<bool>("chunkingFails");
    QTest::addColumn<QString>("error"); // what the caller catches
    QTest::newRow("recogniser fails") << 32000 << false
                                      << "WhisperException: Transcription failed (caused by: native failure)";
    QTest::newRow("every chunk fails") << 640000 << true << "Exception: Transcription failed: chunk 2 failed";
}

// A recognition that produced nothing usable is an error, never silence:
// silence would have the recording deleted.
void TestTranscriptionNotifier::failuresKeepTheRecording()
{
    QFETCH(int, samples);
    QFETCH(bool, chunkingFails);
    QFETCH(QString, error);
    Fixture f;
    f.whisper->answers = {{QString(), 0.0, true}};
    if (chunkingFails) {
        f.chunking->last.phase = ChunkingPhase::error;
        f.chunking->last.errorMessage = QStringLiteral("Transcription failed: chunk 2 failed");
    }
    LogCapture log;
    const QString thrown = errorOf(f.dictate(samples));

    QCOMPARE(thrown, error);
    QCOMPARE(f.notifier->state().status, TranscriptionStatus::error);
    QCOMPARE(f.notifier->state().errorMessage, "Transcription failed: " + error);
    QVERIFY(!f.notifier->state().transcribedText);
    QCOMPARE(f.recordings().size(), 1);
    QVERIFY(log.contains("Transcription failed: " + error, LogLevel::error));
}

void TestTranscriptionNotifier::silenceCompletesWithEmptyText()
{
    Fixture f;
    f.whisper->answers = {{QStringLiteral("[BLANK_AUDIO]"), 0.0}};
    QCOMPARE(awaitTask(f.dictate(16000)), QString());
    QCOMPARE(f.notifier->state().status, TranscriptionStatus::completed);
    QCOMPARE(f.notifier->state().transcribedText, QString());
    QCOMPARE(f.recordings().size(), 1); // deleting it is the caller's decision
}

void TestTranscriptionNotifier::promptAndCorrectionsFollowTheSettings_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("corrections");
    QTest::addColumn<bool>("autoDetect");
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("text");
    QTest::newRow("setting's domain, corrected") << "de" << true << false << "" << "software" << "draw CAD parts";
    QTest::newRow("corrections off") << "de" << false << false << "" << "software" << "draw c a d parts";
    QTest::newRow("auto-detected domain wins") << "auto" << true << true << "medical" << "medical"
                                               << "draw CAD parts";
    QTest::newRow("no suggestion: setting's domain") << "auto" << true << true << "" << "software"
                                                     << "draw CAD parts";
}

void TestTranscriptionNotifier::promptAndCorrectionsFollowTheSettings()
{
    QFETCH(QString, language);
    QFETCH(bool, corrections);
    QFETCH(bool, autoDetect);
    QFETCH(QString, suggested);
    QFETCH(QString, domain);
    QFETCH(QString, text);
    Fixture f;
    f.settings.selectedLanguage = language;
    f.settings.selectedDomain = QStringLiteral("software");
    f.settings.customPrompt = QStringLiteral("Quillet");
    f.settings.enableDomainCorrections = corrections;
    f.settings.autoDetectDomain = autoDetect;
    if (!suggested.isEmpty())
        f.suggestion = TranscriptionVocabulary::Suggestion{QStringLiteral("Editor"), suggested};
    f.whisper->answers = {{QStringLiteral("draw c a d parts"), 0.9}};
    LogCapture log;

    QCOMPARE(awaitTask(f.dictate(16000)), text);
    QCOMPARE(f.whisper->prompts.first(), domain + QStringLiteral(" prompt Quillet"));
    QCOMPARE(f.whisper->languages.first(),
             language == QLatin1String("auto") ? std::nullopt : std::optional<QString>(language));
    QCOMPARE(f.corrected, corrections ? QStringList{domain} : QStringList());
    QCOMPARE(log.contains(QStringLiteral("Auto-detected domain: medical (from Editor)")), !suggested.isEmpty());
}

void TestTranscriptionNotifier::failedDomainDetectionIsIgnored()
{
    Fixture f;
    f.settings.autoDetectDomain = true;
    f.suggestionFails = true;
    f.whisper->answers = {{QStringLiteral("fine"), 0.9}};
    LogCapture log;
    QCOMPARE(awaitTask(f.dictate(16000)), QStringLiteral("fine"));
    QVERIFY(log.contains(QStringLiteral("Failed to auto-detect domain: Exception: no window"), LogLevel::warning));
    QCOMPARE(f.whisper->prompts.first(), QStringLiteral("general prompt "));
}

void TestTranscriptionNotifier::mirrorsTheRecording()
{
    Fixture f;
    awaitTask(f.notifier->startRecording());
    f.microphone->deliver(testSpeech(1600));
    emit f.microphone->volumeChanged(0.42);
    QCOMPARE(f.notifier->state().status, TranscriptionStatus::recording);
    QCOMPARE(f.notifier->state().volumeLevel, 0.42);
    QTRY_VERIFY(f.notifier->state().duration.count() >= 100); // the recording's 100 ms clock
    QVERIFY(!f.notifier->state().isStreaming);

    // A failing file write puts the recording in error; the transcription follows.
    f.published.clear();
    f.microphone->deliver(QByteArray(3, '\0')); // half a sample cannot be written
    QTRY_COMPARE(f.notifier->state().status, TranscriptionStatus::error);
    QVERIFY(f.notifier->state().errorMessage && !f.notifier->state().errorMessage->isEmpty());
}

void TestTranscriptionNotifier::startFailureIsPublishedAndRethrown()
{
    Fixture f;
    f.microphone->recording = true; // the device is taken
    const QString thrown = errorOf(f.notifier->startRecording());
    QVERIFY2(thrown.contains(QStringLiteral("Already recording")), qPrintable(thrown));
    QCOMPARE(f.notifier->state().status, TranscriptionStatus::error);
    QVERIFY(f.notifier->state().errorMessage->contains(QStringLiteral("Already recording")));
}

void TestTranscriptionNotifier::uploadProgressIsMirrored()
{
    Fixture f;
    f.notifier->updateFromUpload(TranscriptionStatus::transcribing, std::nullopt);
    QCOMPARE(f.notifier->state().status, TranscriptionStatus::transcribing);
    QVERIFY(f.notifier->state().startedAt);
    f.notifier->updateFromUploadResult(QStringLiteral("from a file"), 1234, QStringLiteral("de"), 0.5);
    QCOMPARE(f.notifier->state().status, TranscriptionStatus::completed);
    QCOMPARE(f.notifier->state().transcribedText, QStringLiteral("from a file"));
    QCOMPARE(f.notifier->state().transcriptionDurationMs, 1234);
    QCOMPARE(f.notifier->state().language, QStringLiteral("de"));
    f.notifier->updateFromUpload(TranscriptionStatus::error, QStringLiteral("Unsupported"));
    QCOMPARE(f.notifier->state().errorMessage, QStringLiteral("Unsupported"));
    f.notifier->reset();
    QCOMPARE(f.notifier->state(), TranscriptionState{});
}

void TestTranscriptionNotifier::streamingStartsAtTwentySeconds_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<bool>("streams");
    QTest::newRow("19.9 s never streams") << 19900 << false;
    QTest::newRow("20.0 s streams once") << 20000 << true;
}

void TestTranscriptionNotifier::streamingStartsAtTwentySeconds()
{
    QFETCH(int, ms);
    QFETCH(bool, streams);
    Fixture f;
    // A spare answer: a second live controller would ask once more.
    f.whisper->answers = {{QStringLiteral("first words here"), 0.8},
                          {QStringLiteral("here and more"), 0.8},
                          {QStringLiteral("spare"), 0.8}};
    awaitTask(f.notifier->startRecording());
    const QByteArray speech = testSpeech(25 * rate);
    const qsizetype switchAt = qsizetype(ms) * bytesPerSecond / 1000;
    f.speak(speech.left(switchAt));
    f.recording->reachDuration(std::chrono::milliseconds(ms - 100));
    QVERIFY(!f.notifier->state().isStreaming);
    f.recording->reachDuration(std::chrono::milliseconds(ms));
    QCOMPARE(f.notifier->state().isStreaming, streams);
    QCOMPARE(f.notifier->state().duration, std::chrono::milliseconds(ms));
    if (streams) {
        f.recording->reachDuration(std::chrono::milliseconds(ms + 100));
        f.recording->reachDuration(std::chrono::milliseconds(ms + 5000));
    }
    QCOMPARE(f.notifier->state().isStreaming, streams);
    QCOMPARE(f.streamingStarts(), streams ? 1 : 0);
    f.speak(speech.mid(switchAt));

    LogCapture log;
    const QString text = awaitTask(f.notifier->stopRecordingAndTranscribe());
    QVERIFY(
        log.contains(streams ? QStringLiteral("(streaming: true)") : QStringLiteral("(streaming: false)")));
    QCOMPARE(f.whisper->audio.size(), streams ? 2 : 1);
    QCOMPARE(text,
             streams ? QStringLiteral("first words here and more") : QStringLiteral("first words here"));
    QCOMPARE(f.notifier->state().status, TranscriptionStatus::completed);
    QCOMPARE(f.notifier->state().confidence, streams ? 0.9 : 0.8);
    QVERIFY(!f.notifier->state().isStreaming);
}

void TestTranscriptionNotifier::liveDictationJoinsBothParts_data()
{
    QTest::addColumn<double>("switchSeconds");
    // The recording's clock and the microphone's audio need not agree: the
    // live part starts at whatever frame came at the switch, and nothing
    // before it may be lost or heard twice.
    QTest::newRow("switch at 20 s of audio") << 20.0;
    QTest::newRow("audio ahead of the clock") << 21.0;
    QTest::newRow("audio behind the clock") << 19.5;
}

void TestTranscriptionNotifier::liveDictationJoinsBothParts()
{
    QFETCH(double, switchSeconds);
    Fixture f;
    f.whisper->answers = {{QStringLiteral("one two three four five"), 0.8},
                          {QStringLiteral("four five six seven"), 0.7}};
    LogCapture log;
    awaitTask(f.notifier->startRecording());
    const QByteArray speech = testSpeech(25 * rate);
    const qsizetype switchAt = qsizetype(switchSeconds * rate) * 2;
    f.speak(speech.left(switchAt));
    f.recording->reachDuration(std::chrono::seconds(20));
    QVERIFY(f.notifier->state().isStreaming);
    f.speak(speech.mid(switchAt));

    const QString text = awaitTask(f.notifier->stopRecordingAndTranscribe());

    // The audio before the switch is recognised on its own, with the first
    // 3 s of the live part as overlap; the live part from the switch on.
    QCOMPARE(f.whisper->audio.size(), 2);
    QCOMPARE(f.whisper->audio.at(0), speech.left(std::min(switchAt + 3 * bytesPerSecond, speech.size())));
    QCOMPARE(f.whisper->audio.at(1), speech.mid(switchAt));
    QCOMPARE(f.whisper->prompts.at(1), QStringLiteral("general prompt "));
    QCOMPARE(text, QStringLiteral("one two three four five six seven"));
    QVERIFY(log.contains(QStringLiteral("Pre-streaming transcription: 23 chars")));
    QVERIFY(
        log.contains(QStringLiteral("Merged pre-streaming (23 chars) with streaming (19 chars) = 33 chars")));

    const TranscriptionState &state = f.notifier->state();
    QCOMPARE(state.status, TranscriptionStatus::completed);
    QCOMPARE(state.transcribedText, text);
    QCOMPARE(state.confidence, 0.9);
    QVERIFY(!state.isStreaming);
    QVERIFY(state.transcriptionDurationMs);
    // The live part's own result was shown while it was being finished.
    QCOMPARE(state.partialText, QStringLiteral("four five six seven"));
    QCOMPARE(state.chunksCompleted, 1);
    QCOMPARE(state.estimatedTotalChunks, 1);
    QCOMPARE(f.recordings().size(), 1);
}

// Stopped right at the switch, the live part has no audio: the whole
// dictation is the part before it and must still be recognised.
void TestTranscriptionNotifier::recordingStoppedAtTheSwitchIsRecognised()
{
    Fixture f;
    f.whisper->answers = {{QStringLiteral("twenty seconds of words"), 0.8}};
    awaitTask(f.notifier->startRecording());
    const QByteArray speech = testSpeech(20 * rate); // exactly 640 000 bytes
    f.speak(speech);
    f.recording->reachDuration(std::chrono::seconds(20));
    QVERIFY(f.notifier->state().isStreaming);

    QCOMPARE(awaitTask(f.notifier->stopRecordingAndTranscribe()), QStringLiteral("twenty seconds of words"));
    QCOMPARE(f.whisper->audio, QList<QByteArray>{speech});
    QCOMPARE(f.notifier->state().status, TranscriptionStatus::completed);
}

void TestTranscriptionNotifier::liveChunkFailureIsNotFatal()
{
    Fixture f;
    f.whisper->answers = {{QString(), 0.0, true},
                          {QStringLiteral("c a d  [MUSIC] parts"), 0.8},
                          {QStringLiteral("opening words"), 0.8},
                          {QStringLiteral("parts"), 0.8}};
    awaitTask(f.notifier->startRecording());
    f.speak(testSpeech(20 * rate));
    f.recording->reachDuration(std::chrono::seconds(20));
    f.speak(testSpeech(47 * rate)); // two live windows: the first fails

    QTRY_COMPARE(f.notifier->state().chunksCompleted, 2);
    const TranscriptionState &live = f.notifier->state();
    QCOMPARE(live.status, TranscriptionStatus::recording);
    QVERIFY(!live.errorMessage);
    QVERIFY(live.isStreaming);
    QCOMPARE(live.partialText, QStringLiteral("CAD parts")); // cleaned and corrected
    QCOMPARE(live.estimatedTotalChunks, 2);

    QCOMPARE(awaitTask(f.notifier->stopRecordingAndTranscribe()), QStringLiteral("opening words CAD parts"));
    QCOMPARE(f.notifier->state().status, TranscriptionStatus::completed);
}

void TestTranscriptionNotifier::nothingRecognisedIsAnErrorNotSilence_data()
{
    QTest::addColumn<int>("liveSeconds");
    QTest::newRow("stopped at the switch") << 0;
    QTest::newRow("live part failing too") << 5;
}

// An empty text would have the recording discarded as a dictation without
// speech, although only the recogniser failed.
void TestTranscriptionNotifier::nothingRecognisedIsAnErrorNotSilence()
{
    QFETCH(int, liveSeconds);
    Fixture f;
    f.whisper->answers = {{QString(), 0.0, true}, {QString(), 0.0, true}};
    awaitTask(f.notifier->startRecording());
    f.speak(testSpeech(20 * rate));
    f.recording->reachDuration(std::chrono::seconds(20));
    f.speak(testSpeech(liveSeconds * rate));

    const QString thrown = errorOf(f.notifier->stopRecordingAndTranscribe());
    QCOMPARE(thrown,
             QStringLiteral("Exception: Live transcription failed: WhisperException: Transcription failed "
                            "(caused by: native failure)"));
    QCOMPARE(f.notifier->state().status, TranscriptionStatus::error);
    QCOMPARE(f.notifier->state().errorMessage, "Transcription failed: " + thrown);
    QVERIFY(!f.notifier->state().isStreaming);
    QCOMPARE(f.recordings().size(), 1);
}

void TestTranscriptionNotifier::resetDuringStreamingPublishesNoMoreLiveResults()
{
    Fixture f;
    f.whisper->answers = {{QStringLiteral("too late"), 0.8}, {QStringLiteral("spare"), 0.8}};
    f.whisper->held = true;
    awaitTask(f.notifier->startRecording());
    f.speak(testSpeech(20 * rate));
    f.recording->reachDuration(std::chrono::seconds(20));
    f.speak(testSpeech(25 * rate));
    QTRY_COMPARE(f.whisper->inFlight, 1);

    f.notifier->reset();
    QCOMPARE(f.notifier->state(), TranscriptionState{});
    f.published.clear();
    f.whisper->held = false;
    QTRY_COMPARE(f.whisper->inFlight, 0);
    // The recording itself goes on: it must not switch live transcription on again.
    f.recording->reachDuration(std::chrono::seconds(45));
    f.speak(testSpeech(25 * rate));
    QTest::qWait(100);

    QCOMPARE(f.whisper->audio.size(), 1);
    QVERIFY(!f.published.isEmpty());
    for (const TranscriptionState &state : std::as_const(f.published)) {
        QCOMPARE(state.status, TranscriptionStatus::idle);
        QVERIFY(!state.partialText);
        QVERIFY(!state.isStreaming);
        QCOMPARE(state.chunksCompleted, 0);
    }
    awaitTask(f.recording->stopRecording());
}

void TestTranscriptionNotifier::recordingErrorEndsStreaming()
{
    Fixture f;
    f.whisper->answers = {{QStringLiteral("spare"), 0.8}};
    awaitTask(f.notifier->startRecording());
    f.speak(testSpeech(20 * rate));
    f.recording->reachDuration(std::chrono::seconds(20));
    QVERIFY(f.notifier->state().isStreaming);
    f.microphone->deliver(QByteArray(3, '\0')); // half a sample cannot be written
    QTRY_COMPARE(f.notifier->state().status, TranscriptionStatus::error);
    QVERIFY(!f.notifier->state().isStreaming);
    // Its live transcription is gone with it: further audio is not recognised.
    f.speak(testSpeech(25 * rate));
    QTest::qWait(50);
    QCOMPARE(f.whisper->audio.size(), 0);
}

// The live part is dropped with the reset; the finishing dictation still
// ends, with what was recognised before.
void TestTranscriptionNotifier::resetWhileFinalizing()
{
    Fixture f;
    f.whisper->answers = {{QStringLiteral("before the reset"), 0.8}, {QStringLiteral("spare"), 0.8}};
    awaitTask(f.notifier->startRecording());
    f.speak(testSpeech(20 * rate));
    f.recording->reachDuration(std::chrono::seconds(20));
    f.speak(testSpeech(5 * rate));
    f.whisper->held = true;

    bool finished = false;
    QString text;
    [](std::shared_ptr<TranscriptionNotifier> notifier, bool &finished, QString &text) -> QCoro::Task<> {
        text = co_await notifier->stopRecordingAndTranscribe();
        finished = true;
    }(f.notifier, finished, text);
    QTRY_COMPARE(f.whisper->inFlight, 1); // the part before the switch
    f.notifier->reset();
    f.published.clear();
    f.whisper->held = false;

    QTRY_VERIFY(finished);
    QCOMPARE(text, QStringLiteral("before the reset"));
    QCOMPARE(f.whisper->audio.size(), 1); // the live part was never recognised
    for (const TranscriptionState &state : std::as_const(f.published))
        QVERIFY(!state.partialText);
}

QTEST_GUILESS_MAIN(TestTranscriptionNotifier)
#include "tst_transcription_notifier.moc"
