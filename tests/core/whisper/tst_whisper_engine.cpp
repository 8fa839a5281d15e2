// The recognition engine on the real whisper.cpp and the real bridge, with
// the generated models: the binding's checks, the service's loading, runs
// and their order, and the retry loop over a scripted recogniser.

#include "core/transcription/unified_transcription_service.h"
#include "core/whisper/ffi/whisper_ffi.h"
#include "core/whisper/whisper_limits.h"
#include "platform/macos/whisper_service_macos.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/scripted_whisper.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <deque>

namespace {

// Builds the path from the QUILLET_TEST_MODELS environment variable; when it is unset the result
// is just "/" plus the name, so every model load in these tests depends on that variable.
QString model(const QString &name)
{
    return qEnvironmentVariable("QUILLET_TEST_MODELS") + QLatin1Char('/') + name;
}

// Zero-filled 16-bit mono PCM, multiplied before dividing so that durations which are not whole
// seconds keep their exact sample count: 1000 ms gives the 16000 samples that the silent-model log
// line expects. The int product stays in range up to about 134,000 ms.
QByteArray silence(int milliseconds)
{
    return QByteArray(milliseconds * WhisperLimits::sampleRate / 1000 * WhisperLimits::bytesPerSample, '\0');
}

// A 440 Hz tone peaking at `level` (1.0: full scale).
QByteArray tone(int milliseconds, double level)
{
    // Starts from a silent buffer of the right size and overwrites each sample. The 16000 in the
    // sine is the sample rate, written out here rather than read from WhisperLimits.
    QByteArray pcm = silence(milliseconds);
    auto *samples = reinterpret_cast<qint16 *>(pcm.data());
    // Half the byte count is the sample count. Samples are written in host byte order.
    for (qsizetype i = 0; i < pcm.size() / 2; ++i)
        samples[i] =
            qint16(std::lround(level * 32767.0 * std::sin(2.0 * M_PI * 440.0 * double(i) / 16000.0)));
    return pcm;
}

// Turns an AppException into its toString text so that tests can compare whole messages; any other
// exception type passes through uncaught.
template <typename Function>
QString errorOf(Function &&function)
{
    try {
        function();
    } catch (const AppException &error) {
        return error.toString();
    }
    return QStringLiteral("no error");
}

} // namespace

// The slots fall into three groups: the raw binding, the service loading and running real models,
// and the retry loop over a scripted recogniser. QtTest pairs each _data slot with the slot of the
// same name.
class TestWhisperEngine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void libraryLoadingListsEveryPathTried();
    void searchListsStayOutOfTheWorkingFolder();
    void bufferLimits_data();
    void bufferLimits();
    void emptyLanguageMeansDetection_data();
    void emptyLanguageMeansDetection();
    void nullContextIsRefused();

    void loadsAndTranscribes_data();
    void loadsAndTranscribes();
    void loadingTheLoadedModelAgainIsANoOp();
    void incompleteModelsAreRefused_data();
    void incompleteModelsAreRefused();
    void secondLoadWhileLoadingIsRefused();
    void refusedRuns_data();
    void refusedRuns();
    void silentModelGivesEmptyTextAndNoConfidence();
    void overlappingRunsCompleteInCallOrder();
    void unloadWaitsForQueuedRuns();
    void abortEndsTheRunningAndQueuedRuns();
    void samplesAreScaledBy32767();

    void retries_data();
    void nothingAboveTheNoiseFloorIsNeverRecognised_data();
    void nothingAboveTheNoiseFloorIsNeverRecognised();
    void retries();
    void recogniserFailureEndsTheRetries();
};

// The bridge is initialised once, before any slot calls into WhisperFFI.
void TestWhisperEngine::initTestCase()
{
    WhisperFFI::initialize();
}

void TestWhisperEngine::libraryLoadingListsEveryPathTried()
{
    // The last entry is a bare name, so the loader reports it by name, and that is what the final
    // assertion looks for as the last error.
    const QStringList paths{QStringLiteral("/nonexistent/libwhisper.so.1"), QStringLiteral("/tmp/missing.so"),
                            QStringLiteral("libquillet-no-such-library.so")};
    // Paths are reported in the order given, joined by ", ", and only the last failure's text
    // follows "Last error: ".
    const QString message = errorOf([&] { WhisperFFI::loadFirst(QStringLiteral("libwhisper.so"), paths); });
    QVERIFY2(message.startsWith(
                 QStringLiteral("UnsupportedError: Failed to load libwhisper.so from any known path.\n"
                                "Tried paths: /nonexistent/libwhisper.so.1, /tmp/missing.so, "
                                "libquillet-no-such-library.so\nLast error: ")),
             qPrintable(message));
    QVERIFY(
        message.contains(QStringLiteral("libquillet-no-such-library.so: cannot open shared object file")));
}

void TestWhisperEngine::searchListsStayOutOfTheWorkingFolder()
{
    const QString executableFolder = QCoreApplication::applicationDirPath();
    const QStringList paths = WhisperFFI::bridgeLibraryPaths();
    // Exactly three candidates: two are anchored to the executable's folder and one is a bare
    // name, so none is resolved against the current working folder.
    QCOMPARE(paths.size(), 3);
    // The installed program's private folder, then the build tree's lib folder.
    QVERIFY2(paths.at(0).startsWith(executableFolder + QStringLiteral("/../lib/")), qPrintable(paths.at(0)));
    QVERIFY2(paths.at(0).endsWith(QStringLiteral("/quillet/libwhisper_bridge.so")), qPrintable(paths.at(0)));
    QCOMPARE(paths.at(1), executableFolder + QStringLiteral("/../lib/libwhisper_bridge.so"));
    QCOMPARE(paths.at(2), QStringLiteral("libwhisper_bridge.so")); // the loader's own search, by name
}

void TestWhisperEngine::bufferLimits_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<QString>("error");
    // 480000 is 30 s at 16 kHz, the largest buffer accepted.
    QTest::newRow("empty") << 0 << "ArgumentError: Audio buffer cannot be empty";
    QTest::newRow("exactly 30 s") << 480000 << QString();
    // One sample over the limit. 480001 / 16000 = 30.0000625 s, which the message prints to one
    // decimal as "30.0s".
    QTest::newRow("one sample more")
        << 480001
        << "ArgumentError: Audio buffer too large: 480001 samples (30.0s) exceeds maximum of 480000 samples "
           "(30s at "
           "16kHz). For longer audio, split into clips or use streaming transcription.";
}

void TestWhisperEngine::bufferLimits()
{
    QFETCH(int, samples);
    QFETCH(QString, error);
    whisper_context *context = WhisperFFI::initFromFile(model(QStringLiteral("ggml-test-chain.bin")));
    QVERIFY(context);
    // Stays -1 when the call throws, so the success branch also proves the call returned.
    int status = -1;
    const QString message = errorOf([&] {
        // Passes no prompt and the language "en". The zero vector's size comes from the row.
        status = WhisperFFI::transcribeExtended(context, std::vector<float>(size_t(samples), 0.0f),
                                                std::nullopt, QStringLiteral("en"), 0.0f);
    });
    // An empty expected error marks the accepted row: the generated chain model answers "hello
    // world" even to all-zero samples.
    if (error.isEmpty()) {
        QCOMPARE(message, QStringLiteral("no error"));
        QCOMPARE(status, 0);
        QCOMPARE(WhisperFFI::getTranscribedText(context), QStringLiteral("hello world"));
    } else {
        QCOMPARE(message, error);
    }
    // The context is freed on both branches. A failed QVERIFY above returns before this line.
    WhisperFFI::free(context);
}

void TestWhisperEngine::emptyLanguageMeansDetection_data()
{
    QTest::addColumn<std::optional<QString>>("language");
    QTest::addColumn<std::optional<QString>>("prompt");
    QTest::addColumn<QString>("used");
    // Both a missing language and an empty language make the engine detect one, and the chain
    // model detects "en". A given language is reported back unchanged.
    QTest::newRow("none: detected") << std::optional<QString>() << std::optional<QString>() << "en";
    QTest::newRow("empty: detected, empty prompt")
        << std::optional<QString>(QString()) << std::optional<QString>(QString()) << "en";
    QTest::newRow("given: used as is")
        << std::optional<QString>(QStringLiteral("de"))
        << std::optional<QString>(QStringLiteral("Quillet, whisper.cpp")) << "de";
}

void TestWhisperEngine::emptyLanguageMeansDetection()
{
    QFETCH(std::optional<QString>, language);
    QFETCH(std::optional<QString>, prompt);
    QFETCH(QString, used);
    whisper_context *context = WhisperFFI::initFromFile(model(QStringLiteral("ggml-test-chain.bin")));
    QVERIFY(context);
    // Prompt and language come from the row, in that order of parameters.
    QCOMPARE(WhisperFFI::transcribeExtended(context, std::vector<float>(16000, 0.0f), prompt, language, 0.0f),
             0);
    // The detected or given language is read back as an id and then mapped to its code.
    QCOMPARE(WhisperFFI::getLanguageString(WhisperFFI::getLanguageId(context)), used);
    QVERIFY(WhisperFFI::calculateConfidence(context) > 0.9);
    // An id of -1 maps to an empty string rather than throwing.
    QCOMPARE(WhisperFFI::getLanguageString(-1), QString());
    WhisperFFI::free(context);
}

void TestWhisperEngine::nullContextIsRefused()
{
    // Each entry point checks for null itself and throws this same ArgumentError before reaching
    // whisper.cpp.
    const QString expected = QStringLiteral("ArgumentError: Invalid whisper context: context is null");
    QCOMPARE(errorOf([] { WhisperFFI::getSegmentCount(nullptr); }), expected);
    QCOMPARE(errorOf([] { WhisperFFI::calculateConfidence(nullptr); }), expected);
    QCOMPARE(
        errorOf([] { WhisperFFI::transcribeExtended(nullptr, {0.1f}, std::nullopt, std::nullopt, 0.0f); }),
        expected);
    WhisperFFI::free(nullptr); // a no-op, not a crash
}

void TestWhisperEngine::loadsAndTranscribes_data()
{
    QTest::addColumn<std::optional<QString>>("language");
    QTest::addColumn<QString>("reported");
    // "auto" is treated like a missing language and leads to detection.
    QTest::newRow("auto detects") << std::optional<QString>(QStringLiteral("auto")) << "en";
    QTest::newRow("none detects") << std::optional<QString>() << "en";
    QTest::newRow("given language") << std::optional<QString>(QStringLiteral("de")) << "de";
}

void TestWhisperEngine::loadsAndTranscribes()
{
    QFETCH(std::optional<QString>, language);
    QFETCH(QString, reported);
    const auto owner = std::make_shared<WhisperServiceMacOS>();
    WhisperServiceMacOS &service = *owner;
    // awaitTask blocks until the coroutine completes and hands back its value or rethrows its
    // exception.
    QVERIFY(awaitTask(service.loadModel(model(QStringLiteral("ggml-test-chain.bin")))));
    QVERIFY(service.isModelLoaded());

    // The prompt "Quillet" is passed along with the row's language and a temperature of 0.0.
    const TranscriptionResult result =
        awaitTask(service.transcribe(silence(2000), QStringLiteral("Quillet"), language, 0.0));

    QCOMPARE(result.text, QStringLiteral("hello world"));
    QCOMPARE(result.language, std::optional<QString>(reported));
    QVERIFY(result.confidence > 0.9 && result.confidence <= 1.0);
    QVERIFY(result.duration >= 0);
    // dispose leaves the service with no model, as the next line checks.
    awaitTask(service.dispose());
    QVERIFY(!service.isModelLoaded());
}

void TestWhisperEngine::loadingTheLoadedModelAgainIsANoOp()
{
    // The capture collects log lines from here on, so the counts below cover only this test.
    LogCapture log;
    const auto owner = std::make_shared<WhisperServiceMacOS>();
    WhisperServiceMacOS &service = *owner;
    const QString path = model(QStringLiteral("ggml-test-chain.bin"));
    QVERIFY(awaitTask(service.loadModel(path)));
    // A second load of the same path succeeds without reloading: the loading line appears once and
    // the already-loaded line once.
    QVERIFY(awaitTask(service.loadModel(path)));
    QCOMPARE(log.count(QStringLiteral("Loading Whisper model: ")), 1);
    QVERIFY(log.contains(QStringLiteral("Model already loaded: ") + path));

    // Another model replaces it: the first is unloaded before the second opens.
    QVERIFY(awaitTask(service.loadModel(model(QStringLiteral("ggml-test-empty.bin")))));
    QCOMPARE(service.loadedModelPath(), std::optional<QString>(model(QStringLiteral("ggml-test-empty.bin"))));
    QVERIFY(log.contains(QStringLiteral("Unloading Whisper model: ") + path));
}

namespace {

// The bytes of the chain model up to the end of its vocabulary: its header,
// mel filters and tokens, and not one tensor.
qsizetype bytesBeforeTensors(const QByteArray &model)
{
    // Reads a little-endian int32 at a byte offset, independent of host byte order.
    const auto at = [&](qsizetype offset) { return qFromLittleEndian<qint32>(model.constData() + offset); };
    // Skips the 4-byte magic and eleven int32 header fields.
    qsizetype offset = 4 + 11 * 4;
    // Two int32 counts, then their product of 4-byte values. The first factor is widened to
    // qsizetype before multiplying, so the product is not computed in int.
    offset += 8 + qsizetype(at(offset)) * at(offset + 4) * 4;
    const qint32 tokens = at(offset);
    offset += 4;
    // Each token is a 4-byte length followed by that many bytes. The offset after the last token
    // is where the tensors would begin.
    for (qint32 i = 0; i < tokens; ++i)
        offset += 4 + at(offset);
    return offset;
}

} // namespace

void TestWhisperEngine::incompleteModelsAreRefused_data()
{
    // Each cut is either a byte count or one of the named cuts handled in the test. The cause only
    // has to appear somewhere in the message.
    QTest::addColumn<QString>("cut");
    QTest::addColumn<QString>("cause");
    // whisper.cpp itself aborts the process on the first, reads the middle
    // ones wrongly, and runs the last two as if they were whole.
    QTest::newRow("20 bytes") << "20"
                              << "the header is cut off";
    QTest::newRow("50 bytes") << "50"
                              << "the mel filters are cut off";
    QTest::newRow("20,000 bytes") << "20000"
                                  << "the mel filters are cut off";
    QTest::newRow("100,000 bytes") << "100000"
                                   << "the vocabulary is cut off";
    QTest::newRow("half") << "half"
                          << "is cut off";
    QTest::newRow("no tensors at all") << "vocabulary"
                                       << "it holds 0 of the";
    QTest::newRow("a byte short") << "last byte"
                                  << "is cut off";
    QTest::newRow("not a model") << "magic"
                                 << "not a ggml model file";
}

// A model cut short is refused before whisper.cpp sees it, the service stays
// without a model, and a whole one loads after it.
void TestWhisperEngine::incompleteModelsAreRefused()
{
    QFETCH(QString, cut);
    QFETCH(QString, cause);
    QFile whole(model(QStringLiteral("ggml-test-chain.bin")));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    QByteArray bytes = whole.readAll();
    // Named cuts are checked first, and any other value is read as a byte count. "magic" keeps the
    // size and replaces only the first four bytes.
    if (cut == QLatin1String("half"))
        bytes.truncate(bytes.size() / 2);
    else if (cut == QLatin1String("vocabulary"))
        bytes.truncate(bytesBeforeTensors(bytes));
    else if (cut == QLatin1String("last byte"))
        bytes.chop(1);
    else if (cut == QLatin1String("magic"))
        bytes.replace(0, 4, "GGUF");
    else
        bytes.truncate(cut.toInt());
    // The temporary folder and the broken file inside it are removed when the test ends.
    QTemporaryDir folder;
    const QString broken = folder.filePath(QStringLiteral("ggml-cut.bin"));
    QFile file(broken);
    // Checks that every byte was written, so the refusal is caused by the intended cut and not by
    // a short write.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();

    const auto owner = std::make_shared<WhisperServiceMacOS>();
    WhisperServiceMacOS &service = *owner;
    const QString message = errorOf([&] { awaitTask(service.loadModel(broken)); });
    const QString refused = QStringLiteral("WhisperException: Not a complete whisper model: ") + broken;
    // The refusal must name the file and wrap a cause: the prefix is checked exactly, and the
    // cause by substring.
    QVERIFY2(message.startsWith(refused + QStringLiteral(" (caused by: ")) && message.contains(cause),
             qPrintable(message));
    QVERIFY(!service.isModelLoaded());
    // The same service then loads a whole model, showing that the refusal left no half-loaded
    // state behind.
    QVERIFY(awaitTask(service.loadModel(model(QStringLiteral("ggml-test-chain.bin")))));
    QVERIFY(service.isModelLoaded());
}

void TestWhisperEngine::secondLoadWhileLoadingIsRefused()
{
    const auto owner = std::make_shared<WhisperServiceMacOS>();
    WhisperServiceMacOS &service = *owner;
    // The task is started but not awaited, so the first load is still in progress when the second
    // call arrives.
    auto first = service.loadModel(model(QStringLiteral("ggml-test-chain.bin"))); // waits on its worker
    // The second load is refused at once instead of queuing behind the first.
    const QString message =
        errorOf([&] { awaitTask(service.loadModel(model(QStringLiteral("ggml-test-empty.bin")))); });
    QCOMPARE(message, QStringLiteral("WhisperException: Model is already being loaded"));
    // The refused call does not disturb the first load, which completes and owns the loaded path.
    QVERIFY(awaitTask(std::move(first)));
    QCOMPARE(service.loadedModelPath(), std::optional<QString>(model(QStringLiteral("ggml-test-chain.bin"))));
}

void TestWhisperEngine::refusedRuns_data()
{
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QByteArray>("audio");
    QTest::addColumn<QString>("error");
    // With no model, the service refuses before looking at the audio.
    QTest::newRow("no model") << false << silence(100)
                              << "WhisperException: No model loaded. Call loadModel() first.";
    QTest::newRow("empty audio") << true << QByteArray() << "WhisperException: Audio buffer is empty";
    // 30000 ms is 480000 samples, and the two extra bytes add one more. The binding's
    // ArgumentError arrives wrapped as the cause of "Transcription failed".
    QTest::newRow("over 30 s")
        << true << silence(30000) + QByteArray(2, '\0')
        << "WhisperException: Transcription failed (caused by: ArgumentError: Audio buffer too "
           "large: 480001 samples (30.0s) exceeds maximum of 480000 samples (30s at 16kHz). For "
           "longer audio, split into clips or use streaming transcription.)";
}

void TestWhisperEngine::refusedRuns()
{
    QFETCH(bool, loaded);
    QFETCH(QByteArray, audio);
    QFETCH(QString, error);
    const auto owner = std::make_shared<WhisperServiceMacOS>();
    WhisperServiceMacOS &service = *owner;
    if (loaded)
        QVERIFY(awaitTask(service.loadModel(model(QStringLiteral("ggml-test-chain.bin")))));
    QCOMPARE(errorOf([&] { awaitTask(service.transcribe(audio, std::nullopt, std::nullopt, 0.0)); }), error);
    // The model state after the failure matches the state before it.
    QCOMPARE(service.isModelLoaded(), loaded); // a failed run leaves the model loaded
}

void TestWhisperEngine::silentModelGivesEmptyTextAndNoConfidence()
{
    LogCapture log;
    const auto owner = std::make_shared<WhisperServiceMacOS>();
    WhisperServiceMacOS &service = *owner;
    // The generated empty model produces no segments.
    QVERIFY(awaitTask(service.loadModel(model(QStringLiteral("ggml-test-empty.bin")))));
    const TranscriptionResult result =
        awaitTask(service.transcribe(silence(1000), std::nullopt, std::nullopt, 0.0));
    QCOMPARE(result.text, QString());
    // Empty text is reported with a confidence of exactly 0.0, and the service logs the sample
    // count and the duration to two decimals.
    QCOMPARE(result.confidence, 0.0);
    QVERIFY(log.contains(
        QStringLiteral("Transcription returned empty text. Audio samples: 16000, Duration: 1.00s")));
}

void TestWhisperEngine::overlappingRunsCompleteInCallOrder()
{
    const auto owner = std::make_shared<WhisperServiceMacOS>();
    WhisperServiceMacOS &service = *owner;
    QVERIFY(awaitTask(service.loadModel(model(QStringLiteral("ggml-test-chain.bin")))));
    QStringList finished;
    // Each run records its name only after its transcription has completed.
    auto run = [&](QString name, int milliseconds) -> QCoro::Task<> {
        co_await service.transcribe(silence(milliseconds), std::nullopt, QStringLiteral("en"), 0.0);
        finished.append(name);
    };
    // The longest first: without the lock the short ones would overtake it.
    auto first = run(QStringLiteral("first"), 29000);
    auto second = run(QStringLiteral("second"), 500);
    auto third = run(QStringLiteral("third"), 500);
    // The tasks are awaited in a different order from the one they were started in, so the
    // recorded order comes from the service's queue and not from the awaiting.
    awaitTask(std::move(third));
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    QCOMPARE(finished, QStringList({"first", "second", "third"}));
}

void TestWhisperEngine::unloadWaitsForQueuedRuns()
{
    const auto owner = std::make_shared<WhisperServiceMacOS>();
    WhisperServiceMacOS &service = *owner;
    QVERIFY(awaitTask(service.loadModel(model(QStringLiteral("ggml-test-chain.bin")))));
    QStringList events;
    auto run = [&]() -> QCoro::Task<> {
        const TranscriptionResult result =
            co_await service.transcribe(silence(20000), std::nullopt, QStringLiteral("en"), 0.0);
        events.append(result.text);
    };
    // Both runs are queued on the loaded model before the unload is requested.
    auto first = run();
    auto second = run();
    // A coroutine lambda's captures live in the lambda: keep it alive.
    auto unloading = [&]() -> QCoro::Task<> {
        co_await service.unloadModel();
        events.append(QStringLiteral("unloaded"));
    };
    auto unload = unloading();
    // The unload is awaited first, yet it is recorded last: it waits until both earlier runs have
    // produced their text.
    awaitTask(std::move(unload));
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    QCOMPARE(events, QStringList({"hello world", "hello world", "unloaded"}));
    QVERIFY(!service.isModelLoaded());
}

void TestWhisperEngine::abortEndsTheRunningAndQueuedRuns()
{
    // The model with real dimensions takes long enough for the abort to land
    // inside the run, as it does when the user quits during a recognition.
    const auto owner = std::make_shared<WhisperServiceMacOS>();
    WhisperServiceMacOS &service = *owner;
    // Runs take the whole 29000 ms of audio, close to the 30 s limit, on the larger model.
    QVERIFY(awaitTask(service.loadModel(model(QStringLiteral("ggml-test-base-dims.bin")))));
    QStringList outcomes;
    auto run = [&]() -> QCoro::Task<> {
        QString outcome;
        // The running task is kept in a named local so its exception can be caught here and turned
        // into the recorded outcome.
        try {
            QCoro::Task<TranscriptionResult> running =
                service.transcribe(silence(29000), std::nullopt, QStringLiteral("en"), 0.0);
            outcome = (co_await running).text;
        } catch (const WhisperException &error) {
            outcome = error.toString();
        }
        outcomes.append(outcome);
    };
    auto first = run();
    auto second = run();
    // Gives the first run time to enter recognition, while the second is still queued behind it.
    QTest::qWait(200);
    // One call ends the running recognition and the queued one, and both fail with the same
    // wrapped error.
    service.abortRecognitions();
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    const QString aborted = QStringLiteral(
        "WhisperException: Transcription failed (caused by: WhisperException: Transcription aborted)");
    QCOMPARE(outcomes, QStringList({aborted, aborted}));
    QVERIFY(service.isModelLoaded()); // the model stays for the quit to free

    // Loading a model again makes runs possible again.
    QVERIFY(awaitTask(service.loadModel(model(QStringLiteral("ggml-test-chain.bin")))));
    QCOMPARE(awaitTask(service.transcribe(silence(1000), std::nullopt, QStringLiteral("en"), 0.0)).text,
             QStringLiteral("hello world"));
}

void TestWhisperEngine::samplesAreScaledBy32767()
{
    // Each pair of bytes is a little-endian int16, and the fifth group is a single byte.
    const QByteArray pcm = QByteArray::fromHex("ff7f"
                                               "0080"
                                               "0000"
                                               "0140"
                                               "7f");
    // Each sample is divided by 32767, so the most negative int16 maps slightly below -1.0 rather
    // than onto it.
    const std::vector<float> samples = WhisperServiceMacOS::toSamples(pcm);
    QCOMPARE(samples.size(), 4u); // the odd trailing byte is dropped
    QCOMPARE(samples[0], 1.0f);
    QCOMPARE(samples[1], -32768.0f / 32767.0f);
    QCOMPARE(samples[2], 0.0f);
    QCOMPARE(samples[3], 16385.0f / 32767.0f);
}

using Answers = QList<ScriptedWhisper::Answer>;

void TestWhisperEngine::retries_data()
{
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<TranscriptionQualitySettings>("quality");
    QTest::addColumn<QList<double>>("temperatures");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("confidence");
    const TranscriptionQualitySettings defaults;
    // Surrounding spaces are trimmed and inner spacing is kept. A clean first answer at
    // temperature 0.0 ends the loop after one attempt.
    QTest::newRow("first clean") << Answers{{"  Hello  there ", 0.9}} << defaults << QList<double>{0.0}
                                 << "Hello  there" << 0.9;
    // Bracketed tags mark an answer as hallucinated, so all three defaults are tried (0.0, 0.2,
    // 0.4). The best confidence wins, the earliest of equal scores is kept, and its tag is
    // stripped, which leaves "two".
    QTest::newRow("all hallucinated, best is the earlier of two equals")
        << Answers{{"[Music] one", 0.4}, {"[Music] two", 0.7}, {"[Music] three", 0.7}} << defaults
        << QList<double>{0.0, 0.2, 0.4} << "two" << 0.7;
    // A tagged answer is rejected even with high confidence, and the next clean one is taken with
    // its lower score.
    QTest::newRow("accepted on the second attempt")
        << Answers{{"[applause]", 0.9}, {"Real words here", 0.5}} << defaults << QList<double>{0.0, 0.2}
        << "Real words here" << 0.5;
    // A base of 0.9 with a step of 0.2 would give 1.1 and 1.3, both capped to 1.0. Stripping
    // "[noise]" leaves empty text with confidence 0.1.
    QTest::newRow("temperatures capped at 1.0")
        << Answers{{"[noise]", 0.1}, {"[noise]", 0.1}, {"[noise]", 0.1}}
        << TranscriptionQualitySettings{0.9, 3, 0.2} << QList<double>{0.9, 1.0, 1.0} << "" << 0.1;
    // A negative base starts the temperatures at 0.0.
    QTest::newRow("negative base clamped to 0.0")
        << Answers{{"fine", 0.8}} << TranscriptionQualitySettings{-0.5, 3, 0.2} << QList<double>{0.0}
        << "fine" << 0.8;
    // Zero attempts call the recogniser never and return empty text with confidence 0.0.
    QTest::newRow("no attempts") << Answers{} << TranscriptionQualitySettings{0.0, 0, 0.2} << QList<double>{}
                                 << "" << 0.0;
    // Ten seconds and two words is slow speech, not a reason to retry.
    QTest::newRow("short output alone is accepted")
        << Answers{{"two words", 0.6}} << defaults << QList<double>{0.0} << "two words" << 0.6;
}

void TestWhisperEngine::nothingAboveTheNoiseFloorIsNeverRecognised_data()
{
    QTest::addColumn<QByteArray>("audio");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("runs");
    // The column runs counts recogniser calls, one per recorded temperature.
    QTest::newRow("digital silence") << silence(2000) << "" << 0;
    // 0.0005 of full scale is about -66 dBFS, a peak of about 16, and it never reaches the
    // recogniser.
    QTest::newRow("a hum at -66 dBFS") << tone(2000, 0.0005) << "" << 0;
    // 0.003 of full scale is about -50 dBFS, a peak of about 98, and it is recognised once.
    QTest::newRow("a quiet voice at -50 dBFS") << tone(2000, 0.003) << "heard" << 1;
    QTest::newRow("silence with one click") << [] {
        QByteArray pcm = silence(2000);
        // A single sample of 3000 at the one-second mark of 32000 samples is enough to reach the
        // recogniser.
        reinterpret_cast<qint16 *>(pcm.data())[16000] = 3000;
        return pcm;
    }() << "heard" << 1;
}

// whisper.cpp makes text of silence: audio with nothing to hear never reaches it.
void TestWhisperEngine::nothingAboveTheNoiseFloorIsNeverRecognised()
{
    QFETCH(QByteArray, audio);
    QFETCH(QString, text);
    QFETCH(int, runs);
    auto whisper = std::make_shared<ScriptedWhisper>();
    // One clean answer is scripted, so any audio that passes the floor is recognised in a single
    // run.
    whisper->answers.assign({{"heard", 0.9}});
    UnifiedTranscriptionService service(whisper);
    // The 2000 passed in matches the 2000 ms of audio.
    const TranscriptionResult result =
        awaitTask(service.transcribe(audio, 2000, std::nullopt, QStringLiteral("en"), {}));
    QCOMPARE(result.text, text);
    QCOMPARE(int(whisper->temperatures.size()), runs);
}

void TestWhisperEngine::retries()
{
    QFETCH(Answers, answers);
    QFETCH(TranscriptionQualitySettings, quality);
    QFETCH(QList<double>, temperatures);
    QFETCH(QString, text);
    QFETCH(double, confidence);
    auto whisper = std::make_shared<ScriptedWhisper>();
    // The scripted recogniser hands out these answers in order and records the temperature of each
    // call.
    whisper->answers.assign(answers.begin(), answers.end());
    UnifiedTranscriptionService service(whisper);

    // A 100 ms tone at 0.3 of full scale is well above the noise floor. The 10000 is the duration
    // that the short-output row's comment calls ten seconds.
    const TranscriptionResult result =
        awaitTask(service.transcribe(tone(100, 0.3), 10000, std::nullopt, QStringLiteral("de"), quality));

    QCOMPARE(result.text, text);
    QCOMPARE(result.confidence, confidence);
    // The requested language is reported back as given.
    QCOMPARE(result.language, std::optional<QString>(QStringLiteral("de")));
    QCOMPARE(whisper->temperatures.size(), temperatures.size());
    // Adding 1.0 to both sides lets qFuzzyCompare handle values of 0.0, which it cannot compare
    // directly.
    for (qsizetype i = 0; i < temperatures.size(); ++i)
        QVERIFY2(qFuzzyCompare(1.0 + whisper->temperatures[i], 1.0 + temperatures[i]),
                 qPrintable(QString::number(whisper->temperatures[i])));
}

void TestWhisperEngine::recogniserFailureEndsTheRetries()
{
    auto whisper = std::make_shared<ScriptedWhisper>();
    // The first answer is tagged, so a retry follows. The second has its failure flag set, and the
    // third is never reached.
    whisper->answers = {{"[Music]", 0.9}, {QString(), 0.0, true}, {"never asked", 0.9}};
    UnifiedTranscriptionService service(whisper);
    const QString message = errorOf([&] {
        awaitTask(service.transcribe(tone(100, 0.3), 3000, std::nullopt, std::nullopt,
                                     TranscriptionQualitySettings{}));
    });
    // The recogniser's failure is wrapped as the cause of "Transcription failed" and ends the loop
    // at once, with no fallback to the best earlier answer.
    QCOMPARE(message, QStringLiteral("WhisperException: Transcription failed (caused by: native failure)"));
    // Two calls were made, the failing one included.
    QCOMPARE(whisper->temperatures.size(), 2);
}

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestWhisperEngine)
#include "tst_whisper_engine.moc"
