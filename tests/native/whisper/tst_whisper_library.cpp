// Smoke test of the installed whisper.cpp on the generated models: it loads
// them, runs a full recognition, and refuses broken files without crashing.

#include <ggml-backend.h>
#include <whisper.h>
#include <whisper_bridge.h>

#include <QtTest>

#include <cmath>
#include <vector>

namespace {

// Model files are looked up in the folder named by QUILLET_TEST_MODELS.
QString modelPath(const QString &name)
{
    return qEnvironmentVariable("QUILLET_TEST_MODELS") + QLatin1Char('/') + name;
}

// Makes Context call whisper_free when it goes out of scope, including when a failed QVERIFY
// returns early.
struct ContextDeleter {
    void operator()(whisper_context *context) const { whisper_free(context); }
};
using Context = std::unique_ptr<whisper_context, ContextDeleter>;

// Loads on the CPU only, with use_gpu off. A load that fails yields an empty Context, which
// brokenModelsAreRefused tests for.
Context open(const QString &path)
{
    whisper_context_params params = whisper_context_default_params();
    params.use_gpu = false;
    // The temporary from toUtf8 lives until the end of the full expression, so constData stays
    // valid during the call.
    return Context(whisper_init_from_file_with_params(path.toUtf8().constData(), params));
}

// A log callback that drops every message; initTestCase installs it.
void quietLog(ggml_log_level, const char *, void *) {}

} // namespace

class TestWhisperLibrary : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void generatedModelsTranscribe_data();
    void generatedModelsTranscribe();
    void brokenModelsAreRefused_data();
    void brokenModelsAreRefused();
};

void TestWhisperLibrary::initTestCase()
{
    whisper_log_set(quietLog, nullptr);
    // The CPU back-ends are plug-ins beside ggml: without them opening a model aborts.
    whisper_bridge_load_backends();
}

// Each row gives a model file, an audio length in seconds, a language code or "auto", whether
// timestamps are on, and the text expected from joining all segments.
void TestWhisperLibrary::generatedModelsTranscribe_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<bool>("timestamps");
    QTest::addColumn<QString>("expected");
    const QString chain = QStringLiteral("ggml-test-chain.bin");
    QTest::newRow("phrase, half a second") << chain << 0.5 << QByteArray("en") << false << " hello world";
    QTest::newRow("phrase, language detected")
        << chain << 3.0 << QByteArray("auto") << false << " hello world";
    QTest::newRow("phrase, with timestamps") << chain << 3.0 << QByteArray("en") << true << " hello world";
    // 65 seconds span three 30-second windows (0–30, 30–60 and 60–65), so the phrase appears three
    // times.
    QTest::newRow("phrase, once per 30 s window")
        << chain << 65.0 << QByteArray("en") << false << " hello world hello world hello world";
    // The empty model yields no text at all, so the expected string is empty.
    QTest::newRow("silent model") << QStringLiteral("ggml-test-empty.bin") << 3.0 << QByteArray("en") << false
                                  << QString();
}

void TestWhisperLibrary::generatedModelsTranscribe()
{
    QFETCH(QString, model);
    QFETCH(double, seconds);
    QFETCH(QByteArray, language);
    QFETCH(bool, timestamps);
    QFETCH(QString, expected);

    Context context = open(modelPath(model));
    QVERIFY2(context, qPrintable(modelPath(model)));

    // Samples are 16 kHz mono floats, so 0.5 s gives 8000 samples and 65 s gives 1,040,000.
    std::vector<float> samples(static_cast<size_t>(seconds * 16000));
    // A steady 300 Hz tone at amplitude 0.2, well inside the range of -1 to 1.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            0.2f * static_cast<float>(std::sin(2.0 * M_PI * 300.0 * static_cast<double>(i) / 16000.0));
    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    params.print_progress = params.print_realtime = params.print_timestamps = false;
    params.no_timestamps = !timestamps;
    // params.language points into the QByteArray language, which lives until the end of the
    // function and so outlasts whisper_full.
    params.language = language.constData();
    params.n_threads = 2;
    // whisper_full returns 0 on success.
    QCOMPARE(whisper_full(context.get(), params, samples.data(), static_cast<int>(samples.size())), 0);

    QString text;
    // Segments are joined without any separator; each one carries its own leading space, as in "
    // hello world".
    for (int i = 0; i < whisper_full_n_segments(context.get()); ++i)
        text += QString::fromUtf8(whisper_full_get_segment_text(context.get(), i));
    QCOMPARE(text, expected);
    // Checked for every row, so even with "auto" the detected language must be English.
    QCOMPARE(QString::fromLatin1(whisper_lang_str(whisper_full_lang_id(context.get()))),
             QStringLiteral("en"));
}

void TestWhisperLibrary::brokenModelsAreRefused_data()
{
    QTest::addColumn<QString>("model");
    QTest::newRow("truncated") << QStringLiteral("ggml-test-truncated.bin");
    QTest::newRow("bad magic") << QStringLiteral("ggml-test-bad-magic.bin");
    QTest::newRow("missing") << QStringLiteral("no-such-model.bin");
}

void TestWhisperLibrary::brokenModelsAreRefused()
{
    QFETCH(QString, model);
    // A truncated file, a bad magic and a missing path must each give an empty Context rather than
    // crash the process.
    QVERIFY(!open(modelPath(model)));
}

QTEST_GUILESS_MAIN(TestWhisperLibrary)
#include "tst_whisper_library.moc"
