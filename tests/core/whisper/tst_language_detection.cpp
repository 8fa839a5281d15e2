// "Detect the language" without a second full encoder pass, on the generated
// bilingual model: it says its phrase in English for a low tone and in German
// for a high tone, and a run told the other language than the audio's gives
// its text with a very low probability (as a real model's text in the wrong
// language is unlikely). Detection runs on the first seconds with the encoder
// sized to them; a likely language is used again for the next runs and
// detected again only when a run doubts it.

#include "core/whisper/language_memory.h"
#include "platform/macos/whisper_service_macos.h"
#include "support/await_task.h"
#include "support/log_capture.h"

#include <QTest>

#include <cmath>

namespace {

QByteArray tone(double seconds, double hertz)
{
    const auto count = qint64(seconds * 16000);
    QByteArray pcm(count * 2, Qt::Uninitialized);
    auto *data = reinterpret_cast<qint16 *>(pcm.data());
    for (qint64 i = 0; i < count; ++i)
        data[i] = static_cast<qint16>(4000 * std::sin(2.0 * M_PI * hertz * double(i) / 16000.0));
    return pcm;
}

// Low: English to the bilingual model; high: German.
QByteArray low(double seconds = 3.0)
{
    return tone(seconds, 220.0);
}
QByteArray high(double seconds = 3.0)
{
    return tone(seconds, 3000.0);
}

QString model(const char *name)
{
    return qEnvironmentVariable("QUILLET_TEST_MODELS") + QLatin1Char('/') + QLatin1String(name);
}

} // namespace

class TestLanguageDetection : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void doubts_data();
    void doubts();
    void onlyLikelyLanguagesAreKept();

    void detectsTheAudiosLanguage_data();
    void detectsTheAudiosLanguage();
    void sameLanguageAgainIsNotDetectedAgain();
    void anotherLanguageThanTheLastIsDetected();
    void aChosenLanguageIsNeverDetected();
    void anotherModelDetectsAfresh();

private:
    TranscriptionResult recognise(const QByteArray &audio, const QString &language = QStringLiteral("auto"),
                                  bool fitted = false);

    std::shared_ptr<WhisperServiceMacOS> m_whisper;
    std::unique_ptr<LogCapture> m_log;
};

void TestLanguageDetection::init()
{
    m_log = std::make_unique<LogCapture>();
    m_whisper = std::make_shared<WhisperServiceMacOS>();
    QVERIFY(awaitTask(m_whisper->loadModel(model("ggml-test-bilingual.bin"))));
}

void TestLanguageDetection::cleanup()
{
    awaitTask(m_whisper->dispose());
    m_whisper.reset();
    m_log.reset();
}

TranscriptionResult TestLanguageDetection::recognise(const QByteArray &audio, const QString &language,
                                                     bool fitted)
{
    return awaitTask(m_whisper->transcribeWithOptions(audio, std::nullopt, language, 0.0,
                                                      RecognitionOptions{false, fitted}));
}

void TestLanguageDetection::doubts_data()
{
    QTest::addColumn<bool>("hasText");
    QTest::addColumn<double>("logProbability");
    QTest::addColumn<double>("noSpeech");
    QTest::addColumn<bool>("doubted");
    QTest::newRow("likely text") << true << -0.2 << 0.01 << false;
    QTest::newRow("just likely enough") << true << -1.0 << 0.5 << false;
    QTest::newRow("unlikely text") << true << -1.2 << 0.01 << true;
    QTest::newRow("text where it heard no speech") << true << -0.2 << 0.8 << true;
    QTest::newRow("silence has no language") << false << 0.0 << 0.9 << false;
}

void TestLanguageDetection::doubts()
{
    QFETCH(bool, hasText);
    QFETCH(double, logProbability);
    QFETCH(double, noSpeech);
    QFETCH(bool, doubted);
    QCOMPARE(LanguageMemory::doubts({hasText, logProbability, noSpeech}), doubted);
}

void TestLanguageDetection::onlyLikelyLanguagesAreKept()
{
    LanguageMemory memory;
    QVERIFY(!memory.reusable());
    memory.remember(QStringLiteral("de"), 0.95f);
    QCOMPARE(memory.reusable(), QStringLiteral("de"));
    memory.remember(QStringLiteral("fr"), LanguageMemory::reuseFrom - 0.01f); // unsure: detect next time
    QVERIFY(!memory.reusable());
    memory.remember(QStringLiteral("en"), LanguageMemory::reuseFrom);
    QCOMPARE(memory.reusable(), QStringLiteral("en"));
    memory.forget();
    QVERIFY(!memory.reusable());
}

void TestLanguageDetection::detectsTheAudiosLanguage_data()
{
    QTest::addColumn<QByteArray>("audio");
    QTest::addColumn<bool>("fitted");
    QTest::addColumn<QString>("language");
    QTest::newRow("low tone, full window") << low() << false << QStringLiteral("en");
    QTest::newRow("high tone, full window") << high() << false << QStringLiteral("de");
    QTest::newRow("high tone, fitted window") << high() << true << QStringLiteral("de");
    // Detection reads the first 3 seconds only; the run reads all 12.
    QTest::newRow("12 s of high tone, fitted") << high(12.0) << true << QStringLiteral("de");
    QTest::newRow("half a second of low tone") << low(0.5) << true << QStringLiteral("en");
}

void TestLanguageDetection::detectsTheAudiosLanguage()
{
    QFETCH(QByteArray, audio);
    QFETCH(bool, fitted);
    QFETCH(QString, language);
    const TranscriptionResult result = recognise(audio, QStringLiteral("auto"), fitted);
    QCOMPARE(result.text, QStringLiteral("hello world"));
    QCOMPARE(result.language, language);
    QVERIFY(result.confidence > 0.9);
    // Found by the short detection, not by whisper.cpp's own full pass.
    QVERIFY2(m_log->contains(QStringLiteral("Language: detected %1 (p = 1.00)").arg(language)),
             "no detection on the first seconds in the log");
}

void TestLanguageDetection::sameLanguageAgainIsNotDetectedAgain()
{
    QCOMPARE(recognise(high()).language, QStringLiteral("de"));
    QCOMPARE(m_log->count(QStringLiteral("Language: detected")), 1);
    const TranscriptionResult again = recognise(high(5.0));
    QCOMPARE(again.language, QStringLiteral("de"));
    QCOMPARE(again.text, QStringLiteral("hello world"));
    QVERIFY(m_log->contains(QStringLiteral("Language: reused de")));
    QVERIFY(!m_log->contains(QStringLiteral("doubted")));
    QCOMPARE(m_log->count(QStringLiteral("detected")), 1);
}

void TestLanguageDetection::anotherLanguageThanTheLastIsDetected()
{
    QCOMPARE(recognise(low()).language, QStringLiteral("en"));
    // German now: the run with the remembered English doubts it, so the
    // language is detected again and the audio recognised in German.
    const TranscriptionResult german = recognise(high(), QStringLiteral("auto"), true);
    QCOMPARE(german.language, QStringLiteral("de"));
    QCOMPARE(german.text, QStringLiteral("hello world"));
    QVERIFY2(german.confidence > 0.9, qPrintable(QString::number(german.confidence)));
    QVERIFY(m_log->contains(QStringLiteral("Language: reused en, doubted")));
    QVERIFY(m_log->contains(QStringLiteral("detected de (p = 1.00)")));
    // And back to English the same way; German is what it remembered meanwhile.
    const TranscriptionResult english = recognise(low(8.0));
    QCOMPARE(english.language, QStringLiteral("en"));
    QVERIFY(english.confidence > 0.9);
    QVERIFY(m_log->contains(QStringLiteral("Language: reused de, doubted")));
}

void TestLanguageDetection::aChosenLanguageIsNeverDetected()
{
    // The user's choice stands, even against the audio (its text is unlikely then).
    const TranscriptionResult result = recognise(high(), QStringLiteral("en"));
    QCOMPARE(result.language, QStringLiteral("en"));
    QCOMPARE(result.text, QStringLiteral("hello world"));
    QVERIFY(result.confidence < 0.1);
    QVERIFY(!m_log->contains(QStringLiteral("Language:")));
}

void TestLanguageDetection::anotherModelDetectsAfresh()
{
    QCOMPARE(recognise(high()).language, QStringLiteral("de"));
    QVERIFY(awaitTask(m_whisper->loadModel(model("ggml-test-chain.bin"))));
    QVERIFY(awaitTask(m_whisper->loadModel(model("ggml-test-bilingual.bin"))));
    m_log->clear();
    QCOMPARE(recognise(low()).language, QStringLiteral("en"));
    QVERIFY(m_log->contains(QStringLiteral("Language: detected en")));
    QVERIFY(!m_log->contains(QStringLiteral("reused")));
}

QTEST_GUILESS_MAIN(TestLanguageDetection)
#include "tst_language_detection.moc"
