// Live transcription of a dictation: the buffer that cuts the microphone's
// frames into overlapping windows, and the controller that recognises them
// one at a time and keeps the merged text, over a scripted microphone and a
// scripted recogniser.

#include "core/audio/streaming_chunk_buffer.h"
#include "features/transcription/controllers/streaming_transcription_controller.h"
#include "support/await_task.h"
#include "support/held_whisper.h"
#include "support/log_capture.h"
#include "support/scripted_microphone.h"

#include <QtTest>

namespace {

// Sample rate of the scripted speech. With two bytes per sample it gives bytesPerSecond, so every
// byte count in the tests is seconds × 32000.
constexpr int rate = 16000;
constexpr qsizetype bytesPerSecond = 32000;

// Rounds to a whole sample before doubling, so the byte count is always even. For example, 24.9 s
// gives 398400 samples and 796800 bytes, and 0.4 s gives 6400 samples and 12800 bytes.
qsizetype bytesOf(double seconds)
{
    return qsizetype(std::llround(seconds * rate)) * 2;
}

// Hands `pcm` to the receiver in frames of a tenth of a second (the last one shorter).
template <typename Deliver>
void inFrames(const QByteArray &pcm, Deliver deliver)
{
    // 3200 bytes are 1600 samples, one tenth of a second. Window edges at whole seconds therefore
    // fall exactly on a frame boundary.
    for (qsizetype at = 0; at < pcm.size(); at += 3200)
        deliver(pcm.mid(at, 3200));
}

// Holds one controller set up with "the prompt", "en" and one hallucination retry over the held
// recogniser. Every partialResult it emits is appended to results in order, so tests can check
// both how many were published and what each one said.
struct Fixture {
    std::shared_ptr<ScriptedMicrophone> microphone = std::make_shared<ScriptedMicrophone>();
    std::shared_ptr<HeldWhisper> whisper = std::make_shared<HeldWhisper>();
    std::shared_ptr<StreamingTranscriptionController> controller;
    QList<StreamingTranscriptionResult> results;

    Fixture()
    {
        TranscriptionQualitySettings quality;
        quality.maxHallucinationRetries = 1;
        controller = std::make_shared<StreamingTranscriptionController>(
            QStringLiteral("the prompt"), QStringLiteral("en"), quality,
            std::make_shared<UnifiedTranscriptionService>(whisper));
        QObject::connect(controller.get(), &StreamingTranscriptionController::partialResult,
                         [this](const StreamingTranscriptionResult &result) { results.append(result); });
    }
    void speak(const QByteArray &pcm)
    {
        inFrames(pcm, [this](const QByteArray &frame) { microphone->deliver(frame); });
    }
};

} // namespace

class TestStreamingTranscription : public QObject {
    Q_OBJECT

private slots:
    void bufferCutsOverlappingChunks();
    void bufferFlushesTheRest_data();
    void bufferFlushesTheRest();
    void estimateOfTotalChunks_data();
    void estimateOfTotalChunks();

    void chunksAreRecognisedAndMerged();
    void lastPartialChunkIsRecognisedAtTheEnd_data();
    void lastPartialChunkIsRecognisedAtTheEnd();
    void failedChunkLeavesAGap();
    void oneChunkAtATimeAndFinalizeWaitsForIt();
    void disposeStopsResults();
    void finalizeWithoutStreamingIsEmpty();
};

// Feeds 50 s in tenth-second frames and checks the windowing. Each window is 25 s, and each next
// window starts 22 s after the last, so it repeats the previous window's final 3 s. Whatever is
// left is only handed out by flush.
void TestStreamingTranscription::bufferCutsOverlappingChunks()
{
    StreamingChunkBuffer buffer;
    const QByteArray speech = testSpeech(50 * rate);
    QList<QByteArray> chunks;
    // Records the running sample count at the moment addFrame returns a chunk. This pins down the
    // exact frame that completes each window.
    QList<qint64> cutAt; // samples taken in when a chunk came out
    qint64 taken = 0;
    inFrames(speech, [&](const QByteArray &frame) {
        taken += frame.size() / 2;
        if (auto chunk = buffer.addFrame(frame)) {
            chunks.append(*chunk);
            cutAt.append(taken);
        }
    });

    // 25 s give the first chunk at once, 47 s the second (22 s later).
    QCOMPARE(cutAt, (QList<qint64>{25 * rate, 47 * rate}));
    QCOMPARE(chunks.at(0), speech.left(25 * bytesPerSecond));
    QCOMPARE(chunks.at(1),
             speech.mid(22 * bytesPerSecond, 25 * bytesPerSecond)); // starts with 3 s of the first
    QCOMPARE(buffer.chunkCount(), 2);
    // After the cut at 47 s the buffer keeps the last 3 s of that window (from 44 s) plus the 3 s
    // heard since (47 s to 50 s).
    QCOMPARE(buffer.bufferedSamples(), 6 * rate); // 44 s .. 50 s
    QVERIFY(!buffer.hasCompleteChunk());
    // The flushed rest includes the overlap and counts as the third chunk.
    QCOMPARE(buffer.flush(), speech.mid(44 * bytesPerSecond));
    QCOMPARE(buffer.chunkCount(), 3);
    buffer.reset();
    QCOMPARE(buffer.chunkCount(), 0);
    QCOMPARE(buffer.bufferedSamples(), 0);
}

// Any length under 25 s never yields a chunk from addFrame. At flush, 0.5 s is kept and 0.4 s is
// dropped, so the minimum kept length lies between those two.
void TestStreamingTranscription::bufferFlushesTheRest_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("kept");
    QTest::newRow("24.9 s: no chunk until the end") << 24.9 << true;
    QTest::newRow("0.5 s is recognised") << 0.5 << true;
    QTest::newRow("0.4 s is dropped") << 0.4 << false;
}

void TestStreamingTranscription::bufferFlushesTheRest()
{
    QFETCH(double, seconds);
    QFETCH(bool, kept);
    StreamingChunkBuffer buffer;
    // bytesOf / 2 turns seconds into the sample count that testSpeech takes.
    const QByteArray speech = testSpeech(int(bytesOf(seconds) / 2));
    inFrames(speech, [&](const QByteArray &frame) { QVERIFY(!buffer.addFrame(frame)); });
    const std::optional<QByteArray> last = buffer.flush();
    QCOMPARE(last.has_value(), kept);
    if (kept)
        QCOMPARE(*last, speech);
    // A dropped rest does not count as a chunk. Either way, the buffer is left empty.
    QCOMPARE(buffer.chunkCount(), kept ? 1 : 0);
    QCOMPARE(buffer.bufferedSamples(), 0);
}

// One chunk up to 25 s, plus one for each started 22 s beyond that. For example, 47001 ms leaves
// 22001 ms past the first window, which is two steps, so 3 chunks.
void TestStreamingTranscription::estimateOfTotalChunks_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<int>("chunks");
    QTest::newRow("nothing") << 0 << 1;
    QTest::newRow("25 s") << 25000 << 1;
    QTest::newRow("just over 25 s") << 25001 << 2;
    QTest::newRow("47 s") << 47000 << 2;
    QTest::newRow("just over 47 s") << 47001 << 3;
    QTest::newRow("69 s") << 69000 << 3;
    QTest::newRow("just over 69 s") << 69001 << 4;
}

void TestStreamingTranscription::estimateOfTotalChunks()
{
    QFETCH(int, ms);
    QFETCH(int, chunks);
    QCOMPARE(StreamingChunkBuffer().estimateTotalChunks(std::chrono::milliseconds(ms)), chunks);
}

void TestStreamingTranscription::chunksAreRecognisedAndMerged()
{
    Fixture f;
    f.whisper->answers = {{QStringLiteral("one two three four"), 0.8},
                          {QStringLiteral("three four five six"), 0.7},
                          {QStringLiteral("five six seven"), 0.6}};
    // Delivered before startStreaming, so it must not appear in any window. The first recognised
    // audio, checked below, starts at speech's own start.
    f.microphone->deliver(testSpeech(rate)); // before the start: never seen
    f.controller->startStreaming(f.microphone.get());
    QVERIFY(f.controller->isStreaming());
    const QByteArray speech = testSpeech(50 * rate);
    // Exactly 25 s: the last frame completes the first window.
    f.speak(speech.left(25 * bytesPerSecond));

    // The first window is recognised while the dictation goes on.
    QTRY_COMPARE(f.results.size(), 1);
    // Each result carries the chunk's index and the merged text so far, not just that chunk's
    // words.
    QCOMPARE(f.results.at(0), (StreamingTranscriptionResult{0, QStringLiteral("one two three four")}));
    QCOMPARE(f.whisper->audio.at(0), speech.left(25 * bytesPerSecond));
    QCOMPARE(f.whisper->prompts.at(0), QStringLiteral("the prompt"));
    QCOMPARE(f.whisper->languages.at(0), QStringLiteral("en"));
    // Only 25 s have been streamed so far, which the estimate table rates as one chunk.
    QCOMPARE(f.controller->estimatedTotalChunks(), 1);

    f.speak(speech.mid(25 * bytesPerSecond));
    QTRY_COMPARE(f.results.size(), 2);
    // The words "three four" were heard at the end of the first window and again at the start of
    // the second. The merge keeps them only once.
    QCOMPARE(f.results.at(1),
             (StreamingTranscriptionResult{1, QStringLiteral("one two three four five six")}));
    // The second window spans 22 s to 47 s.
    QCOMPARE(f.whisper->audio.at(1), speech.mid(22 * bytesPerSecond, 25 * bytesPerSecond));
    // 50 s lies past 47 s, so the estimate rises to 3.
    QCOMPARE(f.controller->estimatedTotalChunks(), 3); // 50 s streamed
    QCOMPARE(f.controller->currentMergedText(), QStringLiteral("one two three four five six"));

    // Created before finalizing so that the flush and completion messages are caught.
    LogCapture log;
    const QString text = awaitTask(f.controller->stopAndFinalize());
    QCOMPARE(text, QStringLiteral("one two three four five six seven"));
    QCOMPARE(f.whisper->audio.size(), 3);
    // The flushed rest runs from 44 s to 50 s, which is the 6 s in the log line below.
    QCOMPARE(f.whisper->audio.at(2), speech.mid(44 * bytesPerSecond)); // the rest, from the last overlap
    QVERIFY(log.contains(QStringLiteral("Flushing final chunk (6.0s)")));
    // 33 is the length of "one two three four five six seven".
    QVERIFY(log.contains(QStringLiteral("Streaming transcription complete: 3 chunks, 33 characters")));
    // The last chunk's result, then the final one.
    QCOMPARE(f.results.size(), 4);
    // The third chunk's own result already carries the full merged text. The final result repeats
    // it with the same index 2.
    QCOMPARE(f.results.at(2), (StreamingTranscriptionResult{2, text}));
    QCOMPARE(f.results.at(3), (StreamingTranscriptionResult{2, text}));
    QVERIFY(!f.controller->isStreaming());

    // Stopped: later frames are not taken.
    f.speak(speech.left(25 * bytesPerSecond));
    // After the stop the microphone's frames are no longer buffered, so no fourth chunk is sent.
    QCOMPARE(f.whisper->audio.size(), 3);
}

void TestStreamingTranscription::lastPartialChunkIsRecognisedAtTheEnd_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("recognised");
    QTest::newRow("24.9 s") << 24.9 << true;
    QTest::newRow("0.5 s") << 0.5 << true;
    QTest::newRow("0.4 s") << 0.4 << false;
}

// Speech under one window is sent only at stopAndFinalize. When it is kept, two results follow:
// the chunk's own and the final one. When it is dropped, the text is empty and nothing is
// published.
void TestStreamingTranscription::lastPartialChunkIsRecognisedAtTheEnd()
{
    QFETCH(double, seconds);
    QFETCH(bool, recognised);
    Fixture f;
    f.whisper->answers = {{QStringLiteral("short dictation"), 0.8}};
    f.controller->startStreaming(f.microphone.get());
    const QByteArray speech = testSpeech(int(bytesOf(seconds) / 2));
    f.speak(speech);
    // Gives a wrongly queued recognition time to start before checking that none did.
    QTest::qWait(20);
    QCOMPARE(f.whisper->audio.size(), 0); // no chunk while streaming

    const QString text = awaitTask(f.controller->stopAndFinalize());
    QCOMPARE(text, recognised ? QStringLiteral("short dictation") : QString());
    QCOMPARE(f.whisper->audio, recognised ? QList<QByteArray>{speech} : QList<QByteArray>{});
    QCOMPARE(f.results.size(), recognised ? 2 : 0);
}

// The second answer's third field makes that recognition fail. The controller logs the failure,
// publishes nothing for it, and merges the remaining chunks straight across the missing words.
void TestStreamingTranscription::failedChunkLeavesAGap()
{
    Fixture f;
    f.whisper->answers = {{QStringLiteral("alpha beta gamma"), 0.8},
                          {QString(), 0.0, true},
                          {QStringLiteral("delta epsilon"), 0.8}};
    f.controller->startStreaming(f.microphone.get());
    LogCapture log;
    f.speak(testSpeech(50 * rate));
    // 50 s of speech yield two windows, 0 to 25 s and 22 to 47 s. The second is the one that
    // fails.
    QTRY_COMPARE(f.whisper->audio.size(), 2);
    QVERIFY(log.contains(QStringLiteral("Chunk 1 transcription failed"), LogLevel::error));
    QCOMPARE(f.results.size(), 1); // nothing for the failed chunk

    const QString text = awaitTask(f.controller->stopAndFinalize());
    QCOMPARE(text, QStringLiteral("alpha beta gamma delta epsilon"));
    QCOMPARE(f.results.last(), (StreamingTranscriptionResult{2, text}));
    // The failure is counted, and its message, carrying the recogniser's cause, is kept as
    // lastFailure.
    QCOMPARE(f.controller->failedChunks(), 1);
    QVERIFY(f.controller->lastFailure()->contains(QStringLiteral("native failure")));
}

void TestStreamingTranscription::oneChunkAtATimeAndFinalizeWaitsForIt()
{
    Fixture f;
    f.whisper->answers = {{QStringLiteral("first part here"), 0.8}, {QStringLiteral("second part"), 0.8}};
    // Held answers stay in flight until released, so the test can observe what happens while a
    // chunk is being recognised.
    f.whisper->held = true;
    f.controller->startStreaming(f.microphone.get());
    f.speak(testSpeech(30 * rate)); // one full window, and 5 s more
    QTRY_COMPARE(f.whisper->inFlight, 1);

    bool finished = false;
    QString text;
    [](std::shared_ptr<StreamingTranscriptionController> controller, bool &finished,
       QString &text) -> QCoro::Task<> {
        // The QCoro task starts running at once and suspends here. finished only turns true once
        // finalizing has completed.
        text = co_await controller->stopAndFinalize();
        finished = true;
    }(f.controller, finished, text);
    QTest::qWait(200);
    QVERIFY(!finished); // the chunk in flight is waited for
    // Still empty while the first window is held. The flushed rest has not been sent ahead of it.
    QCOMPARE(f.whisper->audio.size(), 0);

    f.whisper->held = false;
    QTRY_VERIFY(finished);
    QCOMPARE(text, QStringLiteral("first part here second part"));
    // Never more than one recognition in flight, even while the flush was waiting.
    QCOMPARE(f.whisper->mostInFlight, 1);
    QCOMPARE(f.whisper->audio.size(), 2);
    // The rest starts at 22 s, giving 3 s of overlap and 5 s of new speech up to 30 s.
    QCOMPARE(f.whisper->audio.at(1).size(), 8 * bytesPerSecond); // 3 s overlap + 5 s
}

void TestStreamingTranscription::disposeStopsResults()
{
    Fixture f;
    f.whisper->answers = {{QStringLiteral("never shown"), 0.8}};
    f.whisper->held = true;
    f.controller->startStreaming(f.microphone.get());
    f.speak(testSpeech(25 * rate));
    QTRY_COMPARE(f.whisper->inFlight, 1);

    // Disposed while the first window is still in flight. Its later answer, the frames after it,
    // and finalizing must all stay silent.
    f.controller->dispose();
    f.speak(testSpeech(25 * rate)); // no longer taken
    f.whisper->held = false;
    QTRY_COMPARE(f.whisper->inFlight, 0);
    QTest::qWait(20);
    QCOMPARE(f.results.size(), 0);
    QCOMPARE(f.whisper->audio.size(), 1);
    // The released answer was not merged.
    QCOMPARE(f.controller->currentMergedText(), QString());
    QCOMPARE(awaitTask(f.controller->stopAndFinalize()), QString());
    QCOMPARE(f.results.size(), 0);
}

void TestStreamingTranscription::finalizeWithoutStreamingIsEmpty()
{
    Fixture f;
    LogCapture log;
    // Finalizing without a start returns empty text and only logs a warning.
    QCOMPARE(awaitTask(f.controller->stopAndFinalize()), QString());
    QVERIFY(log.contains(QStringLiteral("Streaming transcription not active"), LogLevel::warning));
    QCOMPARE(f.whisper->audio.size(), 0);

    // Started twice: the second start is refused and the first goes on.
    f.whisper->answers = {{QStringLiteral("only once"), 0.8}};
    f.controller->startStreaming(f.microphone.get());
    // Refused with a warning. The first start keeps its microphone connection and produces one
    // chunk after 25 s.
    f.controller->startStreaming(f.microphone.get());
    QVERIFY(log.contains(QStringLiteral("Streaming transcription already active"), LogLevel::warning));
    f.speak(testSpeech(25 * rate));
    QTRY_COMPARE(f.results.size(), 1);
    QCOMPARE(f.whisper->audio.size(), 1);
}

QTEST_GUILESS_MAIN(TestStreamingTranscription)
#include "tst_streaming_transcription.moc"
