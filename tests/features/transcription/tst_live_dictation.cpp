// A long dictation through the transcription holder: from 20 seconds of
// recording on the rest is transcribed live, and the final text joins the
// part before the switch with the live part.

#include "support/await_task.h"
#include "support/log_capture.h"
#include "transcription_notifier_fixture.h"

#include <QtTest>

class TestLiveDictation : public QObject {
    Q_OBJECT

private slots:
    void streamingStartsAtTwentySeconds_data();
    void streamingStartsAtTwentySeconds();
    void liveDictationJoinsBothParts_data();
    void liveDictationJoinsBothParts();
    void liveDictationKeepsEveryScript_data();
    void liveDictationKeepsEveryScript();
    void recordingStoppedAtTheSwitchIsRecognised();
    void longPartBeforeTheSwitchGoesThroughChunks();
    void liveChunkFailureIsNotFatal();
    void nothingRecognisedIsAnErrorNotSilence_data();
    void nothingRecognisedIsAnErrorNotSilence();
    void resetDuringStreamingPublishesNoMoreLiveResults();
    void recordingErrorEndsStreaming();
    void resetWhileFinalizing();
};

void TestLiveDictation::streamingStartsAtTwentySeconds_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<bool>("streams");
    QTest::newRow("19.9 s never streams") << 19900 << false;
    QTest::newRow("20.0 s streams once") << 20000 << true;
}

void TestLiveDictation::streamingStartsAtTwentySeconds()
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
    const QString text = awaitTask(f.notifier->stopRecordingAndTranscribe()).text;
    QVERIFY(
        log.contains(streams ? QStringLiteral("(streaming: true)") : QStringLiteral("(streaming: false)")));
    QCOMPARE(f.whisper->audio.size(), streams ? 2 : 1);
    QCOMPARE(text,
             streams ? QStringLiteral("first words here and more") : QStringLiteral("first words here"));
    QCOMPARE(f.notifier->state().status, TranscriptionStatus::completed);
    QCOMPARE(f.notifier->state().confidence, streams ? 0.9 : 0.8);
    QVERIFY(!f.notifier->state().isStreaming);
}

void TestLiveDictation::liveDictationJoinsBothParts_data()
{
    QTest::addColumn<double>("switchSeconds");
    // The recording's clock and the microphone's audio need not agree: the
    // live part starts at whatever frame came at the switch, and nothing
    // before it may be lost or heard twice.
    QTest::newRow("switch at 20 s of audio") << 20.0;
    QTest::newRow("audio ahead of the clock") << 21.0;
    QTest::newRow("audio behind the clock") << 19.5;
}

void TestLiveDictation::liveDictationJoinsBothParts()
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

    const QString text = awaitTask(f.notifier->stopRecordingAndTranscribe()).text;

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

void TestLiveDictation::liveDictationKeepsEveryScript_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("live");
    QTest::addColumn<QString>("joined");
    QTest::newRow("Russian") << "мы обсудим бюджет на следующий год"
                             << "на следующий год и планы отдела"
                             << "мы обсудим бюджет на следующий год и планы отдела";
    QTest::newRow("Russian, nothing shared") << "привет мир"
                                             << "как дела"
                                             << "привет мир как дела";
    QTest::newRow("Chinese") << "今天我们讨论明年的预算"
                             << "明年的预算和部门的计划"
                             << "今天我们讨论明年的预算和部门的计划";
    QTest::newRow("Japanese") << "会議は十時に始まります。"
                              << "十時に始まります。資料を準備してください。"
                              << "会議は十時に始まります。資料を準備してください。";
    QTest::newRow("Hindi") << "मैं घर जा रहा हूँ"
                           << "जा रहा हूँ और फिर"
                           << "मैं घर जा रहा हूँ और फिर";
    QTest::newRow("Portuguese") << "eu vou à"
                                << "é isso mesmo"
                                << "eu vou à é isso mesmo";
}

// The live part of a long dictation in any script is joined, not dropped.
void TestLiveDictation::liveDictationKeepsEveryScript()
{
    QFETCH(QString, before);
    QFETCH(QString, live);
    QFETCH(QString, joined);
    Fixture f;
    f.whisper->answers = {{before, 0.8}, {live, 0.7}};
    awaitTask(f.notifier->startRecording());
    const QByteArray speech = testSpeech(25 * rate);
    const qsizetype switchAt = 20 * bytesPerSecond;
    f.speak(speech.left(switchAt));
    f.recording->reachDuration(std::chrono::seconds(20));
    QVERIFY(f.notifier->state().isStreaming);
    f.speak(speech.mid(switchAt));

    const QString text = awaitTask(f.notifier->stopRecordingAndTranscribe()).text;

    QCOMPARE(f.whisper->audio.size(), 2);
    QCOMPARE(text, joined);
    QCOMPARE(f.notifier->state().transcribedText, joined);
}

// Stopped right at the switch, the live part has no audio: the whole
// dictation is the part before it and must still be recognised.
void TestLiveDictation::recordingStoppedAtTheSwitchIsRecognised()
{
    Fixture f;
    f.whisper->answers = {{QStringLiteral("twenty seconds of words"), 0.8}};
    awaitTask(f.notifier->startRecording());
    const QByteArray speech = testSpeech(20 * rate); // exactly 640 000 bytes
    f.speak(speech);
    f.recording->reachDuration(std::chrono::seconds(20));
    QVERIFY(f.notifier->state().isStreaming);

    QCOMPARE(awaitTask(f.notifier->stopRecordingAndTranscribe()).text,
             QStringLiteral("twenty seconds of words"));
    QCOMPARE(f.whisper->audio, QList<QByteArray>{speech});
    QCOMPARE(f.notifier->state().status, TranscriptionStatus::completed);
}

// A stalled clock may switch late; the part before the switch must still fit
// the recogniser.
void TestLiveDictation::longPartBeforeTheSwitchGoesThroughChunks()
{
    Fixture f;
    f.chunking->last.phase = ChunkingPhase::completed;
    f.chunking->last.partialText = QStringLiteral("a long start");
    f.whisper->answers = {{QStringLiteral("start and the end"), 0.8}};
    awaitTask(f.notifier->startRecording());
    const QByteArray speech = testSpeech(35 * rate);
    f.speak(speech.left(29 * bytesPerSecond));
    f.recording->reachDuration(std::chrono::seconds(20));
    f.speak(speech.mid(29 * bytesPerSecond));

    QCOMPARE(awaitTask(f.notifier->stopRecordingAndTranscribe()).text,
             QStringLiteral("a long start and the end"));
    QCOMPARE(f.chunking->audio, QList<QByteArray>{speech.left(32 * bytesPerSecond)});
    QCOMPARE(f.whisper->audio, QList<QByteArray>{speech.mid(29 * bytesPerSecond)});
}

void TestLiveDictation::liveChunkFailureIsNotFatal()
{
    Fixture f;
    // The part before the switch is asked for first: once the live part's
    // first 3 s have been heard.
    f.whisper->answers = {{QStringLiteral("opening words"), 0.8},
                          {QString(), 0.0, true},
                          {QStringLiteral("c a d  [MUSIC] parts"), 0.8},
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

    QCOMPARE(awaitTask(f.notifier->stopRecordingAndTranscribe()).text,
             QStringLiteral("opening words CAD parts"));
    QCOMPARE(f.notifier->state().status, TranscriptionStatus::completed);
}

void TestLiveDictation::nothingRecognisedIsAnErrorNotSilence_data()
{
    QTest::addColumn<int>("liveSeconds");
    QTest::newRow("stopped at the switch") << 0;
    QTest::newRow("live part failing too") << 5;
}

// An empty text would have the recording discarded as a dictation without
// speech, although only the recogniser failed.
void TestLiveDictation::nothingRecognisedIsAnErrorNotSilence()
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

void TestLiveDictation::resetDuringStreamingPublishesNoMoreLiveResults()
{
    Fixture f;
    f.whisper->answers = {{QStringLiteral("too late"), 0.8}, {QStringLiteral("spare"), 0.8}};
    f.whisper->held = true;
    awaitTask(f.notifier->startRecording());
    f.speak(testSpeech(20 * rate));
    f.recording->reachDuration(std::chrono::seconds(20));
    f.speak(testSpeech(25 * rate));
    QTRY_COMPARE(f.whisper->inFlight, 2); // the part before the switch, and the first live chunk

    f.notifier->reset();
    QCOMPARE(f.notifier->state(), TranscriptionState{});
    f.published.clear();
    f.whisper->held = false;
    QTRY_COMPARE(f.whisper->inFlight, 0);
    // The recording itself goes on: it must not switch live transcription on again.
    f.recording->reachDuration(std::chrono::seconds(45));
    f.speak(testSpeech(25 * rate));
    QTest::qWait(100);

    QCOMPARE(f.whisper->audio.size(), 2); // nothing asked for after the reset
    QVERIFY(!f.published.isEmpty());
    for (const TranscriptionState &state : std::as_const(f.published)) {
        QCOMPARE(state.status, TranscriptionStatus::idle);
        QVERIFY(!state.partialText);
        QVERIFY(!state.isStreaming);
        QCOMPARE(state.chunksCompleted, 0);
    }
    awaitTask(f.recording->stopRecording());
}

void TestLiveDictation::recordingErrorEndsStreaming()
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
void TestLiveDictation::resetWhileFinalizing()
{
    Fixture f;
    f.whisper->answers = {{QStringLiteral("before the reset"), 0.8}, {QStringLiteral("spare"), 0.8}};
    awaitTask(f.notifier->startRecording());
    f.speak(testSpeech(20 * rate));
    f.recording->reachDuration(std::chrono::seconds(20));
    f.speak(testSpeech(5 * rate));
    QTRY_COMPARE(f.whisper->audio.size(), 1); // the part before the switch, heard meanwhile
    f.whisper->held = true;

    bool finished = false;
    QString text;
    [](std::shared_ptr<TranscriptionNotifier> notifier, bool &finished, QString &text) -> QCoro::Task<> {
        QCoro::Task<DictationTranscript> stopping = notifier->stopRecordingAndTranscribe();
        text = (co_await stopping).text;
        finished = true;
    }(f.notifier, finished, text);
    QTRY_COMPARE(f.whisper->inFlight, 1); // the live part's last chunk
    f.notifier->reset();
    f.published.clear();
    f.whisper->held = false;

    QTRY_VERIFY(finished);
    QCOMPARE(text, QStringLiteral("before the reset"));
    QCOMPARE(f.whisper->audio.size(), 2); // the live part's text ("spare") was dropped
    for (const TranscriptionState &state : std::as_const(f.published))
        QVERIFY(!state.partialText);
}

QTEST_GUILESS_MAIN(TestLiveDictation)
#include "tst_live_dictation.moc"
