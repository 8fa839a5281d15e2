// Chunked transcription: the records it reports, what each chunk is
// recognised with, failed chunks, cancelling, and one run on the real
// whisper.cpp with the generated model.

#include "core/transcription/chunked_transcription_providers.h"
#include "core/whisper/whisper_providers.h"
#include "platform/macos/chunked_transcription_service_macos.h"
#include "support/await_task.h"
#include "support/log_capture.h"

#include <QtEndian>
#include <QtTest>

#include <deque>

namespace {

// 16000 PCM16 samples a second is 32000 bytes a second, so 60 s of audio is 1920000 bytes, as the
// log check expects.
constexpr int samplesPerSecond = 16000;

// Gives each offset its own repeatable sample, so a chunk's first sample shows where in the audio
// it began. For example, offset 0 gives -32768 and offset 1 gives 7919 - 32768 = -24849.
qint16 sampleAt(qint64 offset)
{
    return qint16((offset * 7919) % 65536 - 32768);
}

// Writes `seconds` of little-endian PCM16 from sampleAt; 20 s gives 320000 samples and 640000
// bytes.
QByteArray audioOf(int seconds)
{
    const qint64 samples = qint64(seconds) * samplesPerSecond;
    QByteArray bytes(samples * 2, Qt::Uninitialized);
    for (qint64 i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(sampleAt(i), bytes.data() + i * 2);
    return bytes;
}

// A recogniser that answers from a script and records what it was asked.
class ScriptedWhisper : public WhisperService {
public:
    // A set `failure` makes transcribe throw a WhisperException with it as the cause, instead of
    // returning text.
    struct Answer {
        QString text;
        double confidence = 0.0;
        std::optional<QString> failure; // the cause of a failed run
    };
    // One entry per transcribe call, recording the chunk's size, first sample, prompt, language
    // and temperature.
    struct Call {
        qsizetype bytes;
        qint16 firstSample;
        std::optional<QString> prompt;
        std::optional<QString> language;
        double temperature;
    };
    // Consumed front first, one answer per transcribe call.
    std::deque<Answer> answers;
    QList<Call> calls;

    QCoro::Task<bool> loadModel(QString) override { co_return true; }
    QCoro::Task<> unloadModel() override { co_return; }
    // Records the call before answering, so failed and unscripted runs are counted too. An
    // exhausted script throws, so an extra recognition shows up as an error. The text is trimmed,
    // and the returned 5 and "de" are fixed.
    QCoro::Task<TranscriptionResult> transcribe(QByteArray audio, std::optional<QString> prompt,
                                                std::optional<QString> language, double temperature) override
    {
        // The first sample is read only when at least one whole sample is present; otherwise 0 is
        // recorded.
        calls.append({audio.size(),
                      audio.size() >= 2 ? qFromLittleEndian<qint16>(audio.constData()) : qint16(0), prompt,
                      language, temperature});
        if (answers.empty())
            throw WhisperException(QStringLiteral("Unexpected recognition"));
        const Answer answer = answers.front();
        answers.pop_front();
        if (answer.failure)
            throw WhisperException(QStringLiteral("Transcription failed"), *answer.failure);
        // Trimming turns "  Hello there. " into "Hello there." and turns whitespace-only text into
        // an empty string.
        co_return TranscriptionResult{answer.text.trimmed(), answer.confidence, 5, QStringLiteral("de")};
    }
    bool isModelLoaded() const override { return true; }
    // Only sets a flag; the answer queue is left untouched.
    void abortRecognitions() override { aborted = true; }
    QCoro::Task<> dispose() override { co_return; }
    bool aborted = false;
};

using Answers = QList<ScriptedWhisper::Answer>;

ScriptedWhisper::Answer said(const QString &text, double confidence)
{
    return {text, confidence, std::nullopt};
}

ScriptedWhisper::Answer failing(const QString &cause)
{
    return {QString(), 0.0, cause};
}

// One attempt per chunk, so that each chunk takes one scripted answer.
const TranscriptionQualitySettings oneAttempt{0.3, 1, 0.2};

// The service as the registry builds it, over a scripted recogniser.
struct Fixture {
    // The registry override puts the scripted recogniser under whisperServiceProvider, so the
    // service read from the registry recognises with it.
    std::shared_ptr<ScriptedWhisper> whisper = std::make_shared<ScriptedWhisper>();
    Registry registry{std::vector<Override>{
        overrideWithValue<std::shared_ptr<WhisperService>>(whisperServiceProvider, whisper)}};
    std::shared_ptr<ChunkedTranscriptionService> service = registry.read(chunkedTranscriptionServiceProvider);

    // The script is copied in before any run, so each test fixes every answer in advance.
    explicit Fixture(const Answers &script) { whisper->answers.assign(script.begin(), script.end()); }
};

// Collects the reports; cancels at report `cancelAt` when given.
struct Reports {
    QList<ChunkingProgress> records;
    std::optional<int> cancelAt;

    // The listener returns true to continue. With cancelAt n, it returns false for the record at
    // index n, so exactly n + 1 records are kept.
    ChunkedTranscriptionService::ProgressListener listener()
    {
        return [this](const ChunkingProgress &record) {
            records.append(record);
            return !cancelAt || records.size() - 1 < *cancelAt;
        };
    }
    QList<ChunkingPhase> phases() const
    {
        QList<ChunkingPhase> result;
        for (const ChunkingProgress &record : records)
            result.append(record.phase);
        return result;
    }
    QList<ChunkingProgress> ofPhase(ChunkingPhase phase) const
    {
        QList<ChunkingProgress> result;
        for (const ChunkingProgress &record : records) {
            if (record.phase == phase)
                result.append(record);
        }
        return result;
    }
};

// Every run passes the prompt "Quillet, QCoro" and language "de", and by default one attempt per
// chunk.
ChunkingProgress run(Fixture &fixture, Reports &reports, const QByteArray &audio,
                     const TranscriptionQualitySettings &quality = oneAttempt)
{
    return awaitTask(fixture.service->transcribeWithChunking(
        audio, QStringLiteral("Quillet, QCoro"), QStringLiteral("de"), quality, reports.listener()));
}

// Compares progress and confidence values that come from floating-point division.
bool near(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

} // namespace

class TestChunkedTranscriptionService : public QObject {
    Q_OBJECT

private slots:
    void twentySecondsIsOneChunk();
    void sixtySecondsIsThreeChunks();
    void failedMiddleChunkIsSkipped();
    void whiteSpaceChunkAddsNoText();
    void everyChunkFailingIsAnError_data();
    void everyChunkFailingIsAnError();
    void cancellingStopsTheRecognitions_data();
    void cancellingStopsTheRecognitions();
    void chunkCount();
    void realRecogniserMergesTheOverlaps();
};

// Twenty seconds fit in one chunk, so one recognition produces the whole result.
void TestChunkedTranscriptionService::twentySecondsIsOneChunk()
{
    Fixture fixture(Answers{said(QStringLiteral("  Hello there. "), 0.8)});
    Reports reports;
    const QDateTime before = QDateTime::currentDateTime();
    const ChunkingProgress last = run(fixture, reports, audioOf(20));
    const QDateTime after = QDateTime::currentDateTime();

    // The expected records are loading, chunking, transcribing, merging and completed.
    QCOMPARE(reports.records.size(), 5);
    const std::optional<QDateTime> startedAt = reports.records.first().startedAt;
    QVERIFY(startedAt && *startedAt >= before && *startedAt <= after);
    // Every record carries the startedAt of the first one, with no error or time estimate;
    // confidence is given only where passed.
    const auto record = [&](ChunkingPhase phase, int current, int total, double progress,
                            std::optional<QString> text = std::nullopt,
                            std::optional<double> confidence = std::nullopt) {
        return ChunkingProgress{phase,        current,   total,        progress,  text,
                                std::nullopt, startedAt, std::nullopt, confidence};
    };
    // Progress goes 0, then 0.05 at chunking and again as chunk 0 starts, then 0.95 at merging and
    // 1.0 at the end. The transcribing record has empty partial text because no chunk has finished
    // yet.
    const QList<ChunkingProgress> expected{
        record(ChunkingPhase::loading, 0, 0, 0.0),
        record(ChunkingPhase::chunking, 0, 0, 0.05),
        record(ChunkingPhase::transcribing, 0, 1, 0.05, QString()),
        record(ChunkingPhase::merging, 1, 1, 0.95, QStringLiteral("Hello there.")),
        record(ChunkingPhase::completed, 1, 1, 1.0, QStringLiteral("Hello there."), 0.8),
    };
    for (qsizetype i = 0; i < expected.size(); ++i)
        QCOMPARE(reports.records[i].toString(), expected[i].toString());
    QCOMPARE(last, reports.records.last());

    QCOMPARE(fixture.whisper->calls.size(), 1);
    // The whole 640000 bytes go into the single call.
    QCOMPARE(fixture.whisper->calls[0].bytes, 20 * samplesPerSecond * 2);
}

void TestChunkedTranscriptionService::sixtySecondsIsThreeChunks()
{
    LogCapture log;
    Fixture fixture(Answers{said(QStringLiteral("one two three four"), 0.9),
                            said(QStringLiteral("three four five six"), 0.6),
                            said(QStringLiteral("five six seven"), 0.3)});
    Reports reports;
    const ChunkingProgress last = run(fixture, reports, audioOf(60));

    QCOMPARE(reports.phases(), QList<ChunkingPhase>({ChunkingPhase::loading, ChunkingPhase::chunking,
                                                     ChunkingPhase::transcribing, ChunkingPhase::transcribing,
                                                     ChunkingPhase::transcribing, ChunkingPhase::merging,
                                                     ChunkingPhase::completed}));
    const QList<ChunkingProgress> transcribing = reports.ofPhase(ChunkingPhase::transcribing);
    // Each chunk start adds 0.3: the span from 0.05 to 0.95 split over three chunks.
    const QList<double> progress{0.05, 0.35, 0.65};
    // The partial text before each chunk joins the earlier chunks' texts with a space, with
    // overlaps not yet removed.
    const QStringList partial{QString(), QStringLiteral("one two three four"),
                              QStringLiteral("one two three four three four five six")};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(transcribing[i].currentChunk, i);
        QCOMPARE(transcribing[i].totalChunks, 3);
        QVERIFY2(near(transcribing[i].progress, progress[i]), qPrintable(transcribing[i].toString()));
        QCOMPARE(transcribing[i].partialText, std::optional<QString>(partial[i]));
        // No estimate before a chunk has been timed.
        QCOMPARE(transcribing[i].estimatedTimeRemaining.has_value(), i > 0);
    }
    // Merging shows the raw join. Completed drops the repeated "three four" and "five six" that
    // come from the overlapping audio.
    const ChunkingProgress merging = reports.ofPhase(ChunkingPhase::merging).first();
    QCOMPARE(merging.partialText,
             std::optional<QString>(QStringLiteral("one two three four three four five six five six seven")));
    QCOMPARE(last.phase, ChunkingPhase::completed);
    QCOMPARE(last.partialText, std::optional<QString>(QStringLiteral("one two three four five six seven")));
    // The mean of 0.9, 0.6 and 0.3 is 0.6.
    QVERIFY(last.aggregatedConfidence && near(*last.aggregatedConfidence, 0.6));

    // Each chunk: its own samples, the caller's prompt unchanged (no earlier
    // chunk text), the caller's language and quality.
    const QList<ScriptedWhisper::Call> &calls = fixture.whisper->calls;
    QCOMPARE(calls.size(), 3);
    // Chunks are 400000 samples (25 s) and start every 352000 samples (22 s), so neighbours share
    // 3 s. The last chunk runs from sample 704000 (44 s) to the end: 1920000 - 1408000 = 512000
    // bytes, or 16 s.
    const QList<qsizetype> bytes{800000, 800000, 512000};
    const QList<qint64> firstSamples{0, 352000, 704000};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(calls[i].bytes, bytes[i]);
        QCOMPARE(calls[i].firstSample, sampleAt(firstSamples[i]));
        QCOMPARE(calls[i].prompt, std::optional<QString>(QStringLiteral("Quillet, QCoro")));
        QCOMPARE(calls[i].language, std::optional<QString>(QStringLiteral("de")));
        // Each chunk is recognised at the 0.3 temperature taken from oneAttempt.
        QVERIFY(near(calls[i].temperature, 0.3));
    }
    QVERIFY(log.contains(QStringLiteral("Starting chunked transcription: 1920000 bytes")));
    QVERIFY(log.contains(QStringLiteral("Split audio into 3 chunks")));
    QVERIFY(log.contains(QStringLiteral("Transcribing chunk 3/3 (44000ms - 60000ms)")));
    QVERIFY(log.contains(QStringLiteral("Chunk 2 transcribed: \"three four five six...\"")));
    QVERIFY(log.contains(QStringLiteral("Merging 3 chunk transcriptions")));
    // "one two three four five six seven" is 27 letters and 6 spaces, 33 characters.
    QVERIFY(log.contains(QStringLiteral("Chunked transcription complete: 33 chars, ")));
    QVERIFY(log.contains(QStringLiteral("confidence: 0.60")));
}

// The second chunk fails, and the run completes from the other two.
void TestChunkedTranscriptionService::failedMiddleChunkIsSkipped()
{
    LogCapture log;
    Fixture fixture(Answers{said(QStringLiteral("alpha beta gamma"), 0.9),
                            failing(QStringLiteral("native failure")),
                            said(QStringLiteral("gamma delta"), 0.6)});
    Reports reports;
    const ChunkingProgress last = run(fixture, reports, audioOf(60));

    QCOMPARE(fixture.whisper->calls.size(), 3);
    QCOMPARE(last.phase, ChunkingPhase::completed);
    // Chunks 1 and 3 do not share audio: nothing is dropped between them.
    QCOMPARE(last.partialText, std::optional<QString>(QStringLiteral("alpha beta gamma gamma delta")));
    // The failed chunk counts as 0 in the mean: (0.9 + 0 + 0.6) / 3 = 0.5.
    QVERIFY(last.aggregatedConfidence && near(*last.aggregatedConfidence, 0.5));
    // The record before chunk 3 still shows only chunk 1's text, since chunk 2 added nothing.
    QCOMPARE(reports.ofPhase(ChunkingPhase::transcribing).last().partialText,
             std::optional<QString>(QStringLiteral("alpha beta gamma")));
    QVERIFY(log.contains(QStringLiteral("Error transcribing chunk 2"), LogLevel::error));
    QVERIFY(
        log.contains(QStringLiteral("WhisperException: Transcription failed (caused by: native failure)")));
    // Only the failed chunk logs an error, and the log counts chunks from 1.
    QVERIFY(!log.contains(QStringLiteral("Error transcribing chunk 1")));
    QVERIFY(!log.contains(QStringLiteral("Error transcribing chunk 3")));
}

// The scripted text " \n\t " is trimmed to empty, so it adds neither words nor an extra space to
// the partial or final text.
void TestChunkedTranscriptionService::whiteSpaceChunkAddsNoText()
{
    Fixture fixture(Answers{said(QStringLiteral("first part"), 0.8), said(QStringLiteral(" \n\t "), 0.4),
                            said(QStringLiteral("last part"), 0.6)});
    Reports reports;
    const ChunkingProgress last = run(fixture, reports, audioOf(60));

    const QList<ChunkingProgress> transcribing = reports.ofPhase(ChunkingPhase::transcribing);
    QCOMPARE(transcribing[2].partialText, std::optional<QString>(QStringLiteral("first part")));
    QCOMPARE(reports.ofPhase(ChunkingPhase::merging).first().partialText,
             std::optional<QString>(QStringLiteral("first part last part")));
    QCOMPARE(last.partialText, std::optional<QString>(QStringLiteral("first part last part")));
    // The silent chunk still counts in the mean.
    QVERIFY2(last.aggregatedConfidence && near(*last.aggregatedConfidence, 0.6), qPrintable(last.toString()));
}

// With every chunk failing, only the last cause is reported, prefixed by "Transcription failed: ".
void TestChunkedTranscriptionService::everyChunkFailingIsAnError_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<Answers>("script");
    QTest::addColumn<QString>("error");
    QTest::newRow("one chunk")
        << 20 << Answers{failing(QStringLiteral("out of memory"))}
        << "Transcription failed: WhisperException: Transcription failed (caused by: out of "
           "memory)";
    QTest::newRow("three chunks: the last error")
        << 60
        << Answers{failing(QStringLiteral("first cause")), failing(QStringLiteral("second cause")),
                   failing(QStringLiteral("third cause"))}
        << "Transcription failed: WhisperException: Transcription failed (caused by: third cause)";
}

// Nothing recognised at all is a failure, not silence: an empty completed
// text would make the caller discard the recording.
void TestChunkedTranscriptionService::everyChunkFailingIsAnError()
{
    QFETCH(int, seconds);
    QFETCH(Answers, script);
    QFETCH(QString, error);
    Fixture fixture(script);
    Reports reports;
    const ChunkingProgress last = run(fixture, reports, audioOf(seconds));

    QCOMPARE(fixture.whisper->calls.size(), script.size());
    // No merging or completed record is sent. The final error record resets counts and progress to
    // 0 but keeps the first record's startedAt.
    QVERIFY(reports.ofPhase(ChunkingPhase::merging).isEmpty());
    QVERIFY(reports.ofPhase(ChunkingPhase::completed).isEmpty());
    QCOMPARE(reports.records.last(), last);
    const ChunkingProgress expected{
        ChunkingPhase::error, 0,           0, 0.0, std::nullopt, error, reports.records.first().startedAt,
        std::nullopt,         std::nullopt};
    QCOMPARE(last.toString(), expected.toString());
}

// Record indexes for 60 s are: 0 loading, 1 chunking, 2 to 4 transcribing chunks 0 to 2, 5
// merging. Stopping at 2 comes before any recognition; stopping at 3 comes after one.
void TestChunkedTranscriptionService::cancellingStopsTheRecognitions_data()
{
    QTest::addColumn<int>("cancelAt");
    QTest::addColumn<ChunkingPhase>("phase");
    QTest::addColumn<int>("recognitions");
    QTest::newRow("at loading") << 0 << ChunkingPhase::loading << 0;
    QTest::newRow("at the first chunk") << 2 << ChunkingPhase::transcribing << 0;
    QTest::newRow("at the second chunk") << 3 << ChunkingPhase::transcribing << 1;
    QTest::newRow("at merging") << 5 << ChunkingPhase::merging << 3;
}

void TestChunkedTranscriptionService::cancellingStopsTheRecognitions()
{
    QFETCH(int, cancelAt);
    QFETCH(ChunkingPhase, phase);
    QFETCH(int, recognitions);
    Fixture fixture(Answers{said(QStringLiteral("a b"), 0.9), said(QStringLiteral("c d"), 0.9),
                            said(QStringLiteral("e f"), 0.9)});
    Reports reports;
    reports.cancelAt = cancelAt;
    const ChunkingProgress last = run(fixture, reports, audioOf(60));

    // The refused record is the last one sent and is also the value the run returns; no later
    // phase is reported.
    QCOMPARE(reports.records.size(), cancelAt + 1);
    QCOMPARE(last, reports.records.last());
    QCOMPARE(last.phase, phase);
    QCOMPARE(fixture.whisper->calls.size(), recognitions);
}

// 400000 samples fill one chunk, and a single extra sample needs a second. 752000 = 400000 +
// 352000 is the most two chunks cover, so 752001 needs three. Empty audio still counts as one
// chunk.
void TestChunkedTranscriptionService::chunkCount()
{
    Fixture fixture(Answers{});
    QCOMPARE(fixture.service->calculateChunkCount(QByteArray()), 1);
    QCOMPARE(fixture.service->calculateChunkCount(QByteArray(400000 * 2, '\0')), 1);
    QCOMPARE(fixture.service->calculateChunkCount(QByteArray(400001 * 2, '\0')), 2);
    QCOMPARE(fixture.service->calculateChunkCount(QByteArray(752001 * 2, '\0')), 3);
}

// The generated model says "hello world" for any audio, so each of the three
// chunks does: the merge must keep it once.
void TestChunkedTranscriptionService::realRecogniserMergesTheOverlaps()
{
    // Uses the real recogniser from an unmodified registry, loading the test model from the
    // directory in QUILLET_TEST_MODELS.
    LogCapture log;
    Registry registry;
    const std::shared_ptr<WhisperService> whisper = registry.read(whisperServiceProvider);
    QVERIFY(awaitTask(whisper->loadModel(qEnvironmentVariable("QUILLET_TEST_MODELS") +
                                         QStringLiteral("/ggml-test-chain.bin"))));
    const std::shared_ptr<ChunkedTranscriptionService> service =
        registry.read(chunkedTranscriptionServiceProvider);

    Reports reports;
    // No prompt or language and the default quality settings, unlike the scripted runs.
    const ChunkingProgress last = awaitTask(service->transcribeWithChunking(
        audioOf(60), std::nullopt, std::nullopt, TranscriptionQualitySettings{}, reports.listener()));

    QCOMPARE(reports.ofPhase(ChunkingPhase::transcribing).size(), 3);
    QCOMPARE(reports.ofPhase(ChunkingPhase::merging).first().partialText,
             std::optional<QString>(QStringLiteral("hello world hello world hello world")));
    QCOMPARE(last.phase, ChunkingPhase::completed);
    QCOMPARE(last.partialText, std::optional<QString>(QStringLiteral("hello world")));
    QVERIFY2(last.aggregatedConfidence && *last.aggregatedConfidence > 0.9, qPrintable(last.toString()));
    // Accepted at once: one recognition per chunk.
    QCOMPARE(log.count(QStringLiteral("Transcription attempt 1/3")), 3);
    QCOMPARE(log.count(QStringLiteral("Transcription attempt 2/3")), 0);
    awaitTask(whisper->dispose());
}

QTEST_GUILESS_MAIN(TestChunkedTranscriptionService)
#include "tst_chunked_transcription_service.moc"
