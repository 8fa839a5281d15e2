// The encoder window sized to the audio (whisper.cpp's audio_ctx): it covers
// all of the audio, and on the generated models it changes no text, neither
// for one run nor for any chunk of a chunked transcription, the short last
// chunk included, nor for the spoken recordings the tests dictate, on every
// generated model (the bilingual one hears the audio: its language too).

#include "core/audio/audio_chunking_service.h"
#include "core/audio/text_merger.h"
#include "core/transcription/unified_transcription_service.h"
#include "core/whisper/ffi/whisper_ffi.h"
#include "core/whisper/whisper_limits.h"
#include "platform/macos/chunked_transcription_service_macos.h"
#include "platform/macos/whisper_service_macos.h"
#include "support/await_task.h"

#include "core/audio/wav_decoder.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// 16-bit PCM of a 330 Hz sine at amplitude 4000 and 16 kHz, two bytes per sample written through
// the buffer in native byte order.
QByteArray tone(qint64 samples)
{
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    auto *data = reinterpret_cast<qint16 *>(pcm.data());
    for (qint64 i = 0; i < samples; ++i)
        data[i] = static_cast<qint16>(4000 * std::sin(2.0 * M_PI * 330.0 * double(i) / 16000.0));
    return pcm;
}

} // namespace

// One model is loaded for the whole case and shared by every test except
// spokenRecordingsSayTheSame, which loads its own per row.
class TestEncoderContext : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void contextCoversTheAudio_data();
    void contextCoversTheAudio();
    void sameTextAsTheFullWindow_data();
    void sameTextAsTheFullWindow();
    void everyChunkSaysWhatItsFullWindowSays();
    void spokenRecordingsSayTheSame_data();
    void spokenRecordingsSayTheSame();

private:
    std::shared_ptr<WhisperServiceMacOS> m_whisper;
    // Holds the two WAV files of the spoken test; each row writes them again under the same names.
    QTemporaryDir m_folder;
};

void TestEncoderContext::initTestCase()
{
    m_whisper = std::make_shared<WhisperServiceMacOS>();
    // Should this load fail, QtTest skips every test function of the case.
    QVERIFY(awaitTask(m_whisper->loadModel(qEnvironmentVariable("QUILLET_TEST_MODELS") +
                                           QStringLiteral("/ggml-test-chain.bin"))));
}

void TestEncoderContext::cleanupTestCase()
{
    awaitTask(m_whisper->dispose());
}

void TestEncoderContext::contextCoversTheAudio_data()
{
    QTest::addColumn<qint64>("samples");
    QTest::addColumn<int>("context");
    // The expected context is ceil(samples / 320) + 64, capped at 1500: 1 and 320 samples give 1 +
    // 64 = 65, 321 gives 2 + 64 = 66, 56000 gives 175 + 64, and 470000 gives 1469 + 64 = 1533,
    // capped to 1500.
    QTest::newRow("one sample") << qint64(1) << 65;
    QTest::newRow("one position exactly") << qint64(320) << 65;
    QTest::newRow("one sample past a position") << qint64(321) << 66;
    QTest::newRow("a 3.5-second last chunk") << qint64(56000) << 175 + 64;
    QTest::newRow("a 25-second chunk") << qint64(400000) << 1250 + 64;
    QTest::newRow("near 30 seconds: the full window") << qint64(470000) << 1500;
    QTest::newRow("30 seconds") << qint64(WhisperLimits::maxSamplesPerRun) << 1500;
}

void TestEncoderContext::contextCoversTheAudio()
{
    QFETCH(qint64, samples);
    QFETCH(int, context);
    QCOMPARE(WhisperFFI::encoderContextFor(samples), context);
    // The window must cover every sample, e.g. for 321 samples 66 × 320 = 21120 ≥ 321.
    QVERIFY(qint64(WhisperFFI::encoderContextFor(samples)) * 320 >= samples);
}

void TestEncoderContext::sameTextAsTheFullWindow_data()
{
    QTest::addColumn<qint64>("samples");
    QTest::addColumn<bool>("segmentTimes");
    for (const bool times : {false, true}) {
        const char *kind = times ? "timed" : "plain";
        // Seven lengths, each plain and timed, give 14 rows; 24.99/25.0 and 29.5/30.0 sit on
        // either side of the chunk length and the full 30 s window.
        for (const double seconds : {0.6, 3.5, 10.0, 24.99, 25.0, 29.5, 30.0}) {
            // llround gives the whole sample count, e.g. 24.99 s is 399840 samples.
            QTest::addRow("%s %.2f s", kind, seconds) << qint64(std::llround(seconds * 16000)) << times;
        }
    }
}

void TestEncoderContext::sameTextAsTheFullWindow()
{
    QFETCH(qint64, samples);
    QFETCH(bool, segmentTimes);
    const QByteArray audio = tone(samples);
    // The second RecognitionOptions flag chooses between the full window (false) and the window
    // fitted to the audio (true); both runs get the same audio and language.
    const TranscriptionResult full = awaitTask(m_whisper->transcribeWithOptions(
        audio, std::nullopt, QStringLiteral("en"), 0.0, RecognitionOptions{segmentTimes, false}));
    const TranscriptionResult fitted = awaitTask(m_whisper->transcribeWithOptions(
        audio, std::nullopt, QStringLiteral("en"), 0.0, RecognitionOptions{segmentTimes, true}));
    QCOMPARE(full.text, QStringLiteral("hello world"));
    QCOMPARE(fitted.text, full.text);
    QCOMPARE(fitted.segments.size(), 1);
    QCOMPARE(fitted.segments, full.segments);
    QCOMPARE(fitted.segments.constFirst().text, QStringLiteral("hello world"));
    QCOMPARE(fitted.segments.constFirst().start.count(), 0);
    if (!segmentTimes) // untimed: the text spans the audio
        QCOMPARE(fitted.segments.constFirst().end.count(), samples * 1000 / 16000);
}

void TestEncoderContext::everyChunkSaysWhatItsFullWindowSays()
{
    // 70 s: chunks 0-25, 22-47, 44-69 and a 4-second last one, 66-70.
    const QByteArray audio = tone(70 * 16000);
    auto recogniser = std::make_shared<UnifiedTranscriptionService>(m_whisper);
    ChunkedTranscriptionServiceMacOS service(recogniser, std::make_shared<AudioChunkingService>(),
                                             std::make_shared<TextMerger>(), ChunkingConfig{});
    QList<ChunkTranscription> chunks;
    ChunkedTranscriptionOptions options;
    options.segmentTimes = true;
    // Each chunk is appended as it is transcribed, so chunks holds them in the order the service
    // reports them.
    options.onChunkTranscribed = [&chunks](const ChunkTranscription &chunk) { chunks.append(chunk); };
    const ChunkingProgress last = awaitTask(service.transcribeWithChunkingOptions(
        audio, std::nullopt, QStringLiteral("en"), TranscriptionQualitySettings{},
        [](const ChunkingProgress &) { return true; }, options));
    QCOMPARE(last.phase, ChunkingPhase::completed);
    QCOMPARE(*last.partialText, QStringLiteral("hello world"));
    QCOMPARE(chunks.size(), 4);

    // A default chunking service splits the same audio again; the comparison by index below
    // assumes its chunks line up with the ones collected.
    const AudioChunkSequence sequence = AudioChunkingService().splitIntoChunks(audio);
    for (int i = 0; i < sequence.count(); ++i) {
        const AudioChunk chunk = sequence.chunkAt(i);
        // Each chunk alone, timed, with the full window, gives the text that chunk should produce.
        const TranscriptionResult full = awaitTask(m_whisper->transcribeWithOptions(
            chunk.toBytes(), std::nullopt, QStringLiteral("en"), 0.0, RecognitionOptions{true, false}));
        QCOMPARE(chunks.at(i).text, full.text);
        // The segments in whole-audio time, inside their chunk.
        QCOMPARE(chunks.at(i).segments.size(), full.segments.size());
        // A chunk's first start is its own start plus the start found in the chunk alone, e.g. the
        // third chunk at 44 s with local start 0 gives 44000 ms.
        QCOMPARE(chunks.at(i).segments.constFirst().start,
                 chunk.startTime + full.segments.constFirst().start);
        QVERIFY(chunks.at(i).segments.constLast().end <= chunk.endTime);
    }
    // The last chunk must reach the audio's end, 70 × 16000 samples, i.e. 70000 ms.
    QCOMPARE(chunks.constLast().endTime.count(), 70000);
}

void TestEncoderContext::spokenRecordingsSayTheSame_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("sentence");
    const QStringList sentences{
        QStringLiteral("Hello."),
        QStringLiteral("Quillet writes down what you say, offline, one word after another."),
        QStringLiteral("The meeting moved to Thursday afternoon because the projector in room four is "
                       "broken, so please send the quarterly figures to the finance team before the end "
                       "of the week, and bring the printed copies with you."),
    };
    // Three sentences on four models give twelve rows.
    for (const char *model : {"ggml-test-chain.bin", "ggml-test-private.bin", "ggml-test-medical.bin",
                              "ggml-test-bilingual.bin"}) {
        for (int i = 0; i < sentences.size(); ++i)
            QTest::addRow("%s, sentence %d", model, i + 1) << QString::fromLatin1(model) << sentences[i];
    }
}

void TestEncoderContext::spokenRecordingsSayTheSame()
{
    QFETCH(QString, model);
    QFETCH(QString, sentence);
    // Spoken as the window tests speak, made 16 kHz mono as the recorder records.
    const QString spoken = m_folder.filePath(QStringLiteral("spoken.wav"));
    const QString recorded = m_folder.filePath(QStringLiteral("recorded.wav"));
    // QProcess::execute returns the program's exit code, and a negative value when it cannot be
    // started or crashes, so a missing tool fails the row here.
    QCOMPARE(QProcess::execute(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), spoken, sentence}), 0);
    // The converted file is 16 kHz, one channel, 16 bits per sample.
    QCOMPARE(QProcess::execute(QStringLiteral("sox"),
                               {spoken, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"),
                                QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), recorded}),
             0);
    QFile file(recorded);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const WavDecoder::ParsedWav wav = WavDecoder::parseWav(file.readAll());
    QVERIFY(!wav.error);
    QVERIFY(wav.samples.size() > 16000); // more than half a second

    // Each row needs its row's model, so a separate service is created here and disposed of at the
    // end.
    auto whisper = std::make_shared<WhisperServiceMacOS>();
    QVERIFY(awaitTask(
        whisper->loadModel(qEnvironmentVariable("QUILLET_TEST_MODELS") + QLatin1Char('/') + model)));
    // With "auto" the language is detected, so comparing language also checks that detection
    // agrees between the two windows.
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("auto")}) {
        const TranscriptionResult full = awaitTask(whisper->transcribeWithOptions(
            wav.samples, std::nullopt, language, 0.0, RecognitionOptions{false, false}));
        const TranscriptionResult fitted = awaitTask(whisper->transcribeWithOptions(
            wav.samples, std::nullopt, language, 0.0, RecognitionOptions{false, true}));
        QVERIFY(!full.text.isEmpty());
        QCOMPARE(fitted.text, full.text);
        QCOMPARE(fitted.language, full.language);
        QCOMPARE(fitted.segments, full.segments);
        // Confidence may differ slightly between the two windows and passes within 0.01.
        QVERIFY(std::abs(fitted.confidence - full.confidence) < 0.01);
    }
    awaitTask(whisper->dispose());
}

QTEST_GUILESS_MAIN(TestEncoderContext)
#include "tst_encoder_context.moc"
