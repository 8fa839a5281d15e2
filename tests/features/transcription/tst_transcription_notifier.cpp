// The transcription holder over a scripted microphone, the real WAV writer
// and reader, and a scripted recogniser: a dictation from start to cleaned
// text, the choice between one run and chunks, the prompt and corrections,
// and every failure ending as an error that keeps the recording.

#include "support/await_task.h"
#include "support/log_capture.h"
#include "transcription_notifier_fixture.h"

#include <QtTest>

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
};

void TestTranscriptionNotifier::dictationBecomesCleanedText()
{
    Fixture f;
    // The answer contains a bracketed marker and runs of spaces. Cleaning removes the marker and
    // collapses and trims the whitespace.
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
    // The argument to dictate is a sample count, and the recogniser received those same samples as
    // read back from the recorded file.
    QCOMPARE(f.whisper->audio.first(), testSpeech(32000));
    QCOMPARE(f.whisper->languages.first(), std::nullopt); // "auto" detects
    // A finished dictation keeps its recording.
    QCOMPARE(f.recordings().size(), 1);
    // A short dictation goes in one run and never reaches the chunking service.
    QCOMPARE(f.chunking->audio.size(), 0);

    QList<TranscriptionStatus> phases;
    // Repeated statuses are collapsed, so only the order of the distinct phases is checked.
    for (const auto &published : std::as_const(f.published))
        if (phases.isEmpty() || phases.last() != published.status)
            phases.append(published.status);
    QCOMPARE(phases,
             (QList<TranscriptionStatus>{TranscriptionStatus::recording, TranscriptionStatus::transcribing,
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
    // The scripted chunking result is completed, and its text carries a marker and doubled spaces
    // that cleaning must remove.
    f.chunking->last.phase = ChunkingPhase::completed;
    f.chunking->last.partialText = QStringLiteral("merged  [MUSIC] chunks");
    f.chunking->last.aggregatedConfidence = 0.6;

    const QString text = awaitTask(f.dictate(samples));

    QCOMPARE(text, chunked ? QStringLiteral("merged chunks") : QStringLiteral("one run"));
    QCOMPARE(f.chunking->audio.size(), chunked ? 1 : 0);
    QCOMPARE(f.whisper->audio.size(), chunked ? 0 : 1);
    if (chunked) {
        // The chunking service receives the whole recording: samples × 2 bytes.
        QCOMPARE(f.chunking->audio.first().size(), qsizetype(samples) * 2);
        // This is the same shape of prompt as in promptAndCorrectionsFollowTheSettings, here with
        // the general domain and no custom prompt.
        QCOMPARE(f.chunking->prompts.first(), QStringLiteral("general prompt "));
    }
    const TranscriptionState &state = f.notifier->state();
    QCOMPARE(state.confidence, chunked ? 0.6 : 0.7);
    // A chunked result sets no language, while the single run does.
    QCOMPARE(state.language.has_value(), !chunked); // chunks report no language
}

void TestTranscriptionNotifier::failuresKeepTheRecording_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<bool>("chunkingFails");
    QTest::addColumn<QString>("error"); // what the caller catches
    // Each row gives the text the caller catches. 640000 samples (40 s) go through chunking, where
    // the scripted error message is used.
    QTest::newRow("recogniser fails")
        << 32000 << false << "WhisperException: Transcription failed (caused by: native failure)";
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
    // The recogniser's answer fails outright.
    f.whisper->answers = {{QString(), 0.0, true}};
    if (chunkingFails) {
        f.chunking->last.phase = ChunkingPhase::error;
        f.chunking->last.errorMessage = QStringLiteral("Transcription failed: chunk 2 failed");
    }
    LogCapture log;
    const QString thrown = errorOf(f.dictate(samples));

    QCOMPARE(thrown, error);
    QCOMPARE(f.notifier->state().status, TranscriptionStatus::error);
    // The published error prefixes the caught text with "Transcription failed: ".
    QCOMPARE(f.notifier->state().errorMessage, "Transcription failed: " + error);
    QVERIFY(!f.notifier->state().transcribedText);
    // Even after a failure the recording is still on disk.
    QCOMPARE(f.recordings().size(), 1);
    QVERIFY(log.contains("Transcription failed: " + error, LogLevel::error));
}

void TestTranscriptionNotifier::silenceCompletesWithEmptyText()
{
    Fixture f;
    f.whisper->answers = {{QStringLiteral("[BLANK_AUDIO]"), 0.0}};
    // A marker-only answer cleans to empty text. The dictation completes with that empty text
    // rather than ending in error.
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
    // Each row lists the language and correction settings, the auto-detected suggestion ("" for
    // none), the domain expected in the prompt, and the expected text. Corrections turn "c a d"
    // into "CAD".
    QTest::newRow("setting's domain, corrected") << "de" << true << false << ""
                                                 << "software"
                                                 << "draw CAD parts";
    QTest::newRow("corrections off") << "de" << false << false << ""
                                     << "software"
                                     << "draw c a d parts";
    QTest::newRow("auto-detected domain wins") << "auto" << true << true << "medical"
                                               << "medical"
                                               << "draw CAD parts";
    QTest::newRow("no suggestion: setting's domain") << "auto" << true << true << ""
                                                     << "software"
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
    // The suggestion names the application "Editor" and a domain, which appear together in the log
    // line checked below.
    if (!suggested.isEmpty())
        f.suggestion = TranscriptionVocabulary::Suggestion{QStringLiteral("Editor"), suggested};
    f.whisper->answers = {{QStringLiteral("draw c a d parts"), 0.9}};
    LogCapture log;

    QCOMPARE(awaitTask(f.dictate(16000)), text);
    // The prompt is the chosen domain's word, then " prompt ", then the custom prompt.
    QCOMPARE(f.whisper->prompts.first(), domain + QStringLiteral(" prompt Quillet"));
    // With "auto" the recogniser receives no language.
    QCOMPARE(f.whisper->languages.first(),
             language == QLatin1String("auto") ? std::nullopt : std::optional<QString>(language));
    // Corrections run once, for the chosen domain, and only when they are enabled.
    QCOMPARE(f.corrected, corrections ? QStringList{domain} : QStringList());
    QCOMPARE(log.contains(QStringLiteral("Auto-detected domain: medical (from Editor)")),
             !suggested.isEmpty());
}

void TestTranscriptionNotifier::failedDomainDetectionIsIgnored()
{
    Fixture f;
    f.settings.autoDetectDomain = true;
    // Domain detection throws. The dictation must still complete, using the settings' domain.
    f.suggestionFails = true;
    f.whisper->answers = {{QStringLiteral("fine"), 0.9}};
    LogCapture log;
    QCOMPARE(awaitTask(f.dictate(16000)), QStringLiteral("fine"));
    QVERIFY(log.contains(QStringLiteral("Failed to auto-detect domain: Exception: no window"),
                         LogLevel::warning));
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
    // Duration follows the recording's timer, so the test waits for it rather than reading it at
    // once.
    QTRY_VERIFY(f.notifier->state().duration.count() >= 100); // the recording's 100 ms clock
    QVERIFY(!f.notifier->state().isStreaming);

    // A failing file write puts the recording in error; the transcription follows.
    f.published.clear();
    // Three bytes are one and a half samples. The write fails, which puts the transcription in
    // error as well.
    f.microphone->deliver(QByteArray(3, '\0')); // half a sample cannot be written
    QTRY_COMPARE(f.notifier->state().status, TranscriptionStatus::error);
    QVERIFY(f.notifier->state().errorMessage && !f.notifier->state().errorMessage->isEmpty());
}

void TestTranscriptionNotifier::startFailureIsPublishedAndRethrown()
{
    Fixture f;
    // The microphone already reports a recording, so startRecording fails. The failure is both
    // published in the state and thrown to the caller.
    f.microphone->recording = true; // the device is taken
    const QString thrown = errorOf(f.notifier->startRecording());
    QVERIFY2(thrown.contains(QStringLiteral("Already recording")), qPrintable(thrown));
    QCOMPARE(f.notifier->state().status, TranscriptionStatus::error);
    QVERIFY(f.notifier->state().errorMessage->contains(QStringLiteral("Already recording")));
}

void TestTranscriptionNotifier::uploadProgressIsMirrored()
{
    Fixture f;
    // An upload progress update sets the status and the start time.
    f.notifier->updateFromUpload(TranscriptionStatus::transcribing, std::nullopt);
    QCOMPARE(f.notifier->state().status, TranscriptionStatus::transcribing);
    QVERIFY(f.notifier->state().startedAt);
    // The result completes the state with the upload's text, duration and language.
    f.notifier->updateFromUploadResult(QStringLiteral("from a file"), 1234, QStringLiteral("de"), 0.5);
    QCOMPARE(f.notifier->state().status, TranscriptionStatus::completed);
    QCOMPARE(f.notifier->state().transcribedText, QStringLiteral("from a file"));
    QCOMPARE(f.notifier->state().transcriptionDurationMs, 1234);
    QCOMPARE(f.notifier->state().language, QStringLiteral("de"));
    f.notifier->updateFromUpload(TranscriptionStatus::error, QStringLiteral("Unsupported"));
    QCOMPARE(f.notifier->state().errorMessage, QStringLiteral("Unsupported"));
    // Reset returns the state to its default value.
    f.notifier->reset();
    QCOMPARE(f.notifier->state(), TranscriptionState{});
}

QTEST_GUILESS_MAIN(TestTranscriptionNotifier)
#include "tst_transcription_notifier.moc"
