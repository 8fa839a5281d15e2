// The model manager against a real HTTP repository on the loopback: checks
// of files on disk, streaming downloads with resume and retries, checksum
// verification against the catalog only, refused certificates, and the
// catalog override file.

#include "core/whisper/model_catalog.h"
#include "core/whisper/model_manager.h"
#include "core/whisper/model_test_helpers.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/model_repository_server.h"

#include <QCryptographicHash>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Behaviour = ModelRepositoryServer::Behaviour;
using Mode = ModelRepositoryServer::Mode;
Q_DECLARE_METATYPE(QList<ModelRepositoryServer::Behaviour>)
Q_DECLARE_METATYPE(ModelInfo)
Q_DECLARE_METATYPE(ModelRepositoryServer::Mode)

using namespace ModelTest;

class TestModelManager : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formatsBytes_data();
    void formatsBytes();
    void placeholderChecksums_data();
    void placeholderChecksums();
    void unknownModelIsAnArgumentError();
    void modelsDirectoryIsCreatedAndLogged();

    void sizeThreshold_data();
    void sizeThreshold();
    void quickChecksTouchOnlyExistenceSizeAndCache();
    void interruptedDownloadIsNotPresent_data();
    void interruptedDownloadIsNotPresent();
    void fullVerification_data();
    void fullVerification();

    void downloadStreamsReportsAndVerifies();
    void attempts_data();
    void attempts();
    void repositoryEtagNeverDecidesVerification_data();
    void repositoryEtagNeverDecidesVerification();
    void presentModelMakesNoRequest();
    void silentServerTimesOut();
    void selfSignedCertificateIsRefused();

    void catalogOverrides_data();
    void catalogOverrides();
    void defaultsComeFromTheEnvironment();

private:
    std::unique_ptr<ModelManager>
    makeManager(const QString &repository = QStringLiteral("http://127.0.0.1:9"));
    QString modelPath() const { return m_modelsDirectory + QStringLiteral("/ggml-base.bin"); }

    std::unique_ptr<QTemporaryDir> m_root;
    QString m_modelsDirectory;
    QString m_servedDirectory;
    ModelInfo m_chain; // the "base" row, describing the generated model
    QList<ModelInfo> m_catalog;
    std::unique_ptr<ModelRepositoryServer> m_server;
};

void TestModelManager::initTestCase()
{
    // The generated model must be larger than 4 MiB so that the 1 MiB size floor, the several
    // whole-MiB progress steps and the 2 and 3 MiB resume points all fall inside it.
    const QString chain = testModel(QStringLiteral("ggml-test-chain.bin"));
    QVERIFY2(QFileInfo(chain).size() > 4 * mebibyte, qPrintable(chain));
    // The catalog row for the generated file takes its real size and its hex SHA-256, so a
    // complete copy passes both the quick size check and full verification.
    m_chain = ModelInfo{QStringLiteral("base"), QStringLiteral("ggml-base.bin"), QFileInfo(chain).size(),
                        QString::fromLatin1(sha256Of(chain)), QStringLiteral("Generated test model")};
}

void TestModelManager::init()
{
    // Index 1 of the built-in catalog is the "base" row. The override tests and
    // defaultsComeFromTheEnvironment compare against that same position.
    m_catalog = ModelCatalog::builtIn();
    m_catalog[1] = m_chain;
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_modelsDirectory = m_root->filePath(QStringLiteral("models/whisper"));
    m_servedDirectory = m_root->filePath(QStringLiteral("served"));
    QVERIFY(QDir().mkpath(m_servedDirectory));
    // Only this served copy is streamed by the server. The models directory stays empty, so the
    // model does not count as already present.
    QVERIFY(QFile::copy(testModel(QStringLiteral("ggml-test-chain.bin")),
                        m_servedDirectory + QStringLiteral("/ggml-base.bin")));
    m_server = std::make_unique<ModelRepositoryServer>(m_servedDirectory);
}

void TestModelManager::cleanup()
{
    // The server is stopped before the root goes, because it serves files from a directory under
    // that root.
    m_server.reset();
    m_root.reset();
    // defaultsComeFromTheEnvironment sets these two variables. A default-constructed ModelManager
    // in a later test would otherwise read them.
    qunsetenv("QUILLET_MODEL_CATALOG");
    qunsetenv("QUILLET_MODEL_REPOSITORY");
}

std::unique_ptr<ModelManager> TestModelManager::makeManager(const QString &repository)
{
    // The 5 ms value is the retry base. The retry logs in attempts() show it doubling: 0.005 s,
    // then 0.01 s.
    return std::make_unique<ModelManager>(m_modelsDirectory, repository, m_catalog,
                                          std::chrono::milliseconds(5));
}

void TestModelManager::formatsBytes_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0 B";
    QTest::newRow("1023") << qint64(1023) << "1023 B";
    // Units switch at exact powers of 1024 and are chosen before rounding. So 1048575 bytes is
    // 1023.999 KB, printed "1024.0 KB" rather than "1.0 MB".
    QTest::newRow("1024") << qint64(1024) << "1.0 KB";
    QTest::newRow("just under a MiB") << qint64(1048575) << "1024.0 KB";
    QTest::newRow("1048576") << qint64(1048576) << "1.0 MB";
    // 147964211 / 1048576 is about 141.11, printed with one decimal.
    QTest::newRow("base model") << qint64(147964211) << "141.1 MB";
    QTest::newRow("just under a GiB") << qint64(1073741823) << "1024.0 MB";
    QTest::newRow("1073741824") << qint64(1073741824) << "1.0 GB";
    // 1533774781 / 1073741824 is about 1.428, so one decimal gives 1.4.
    QTest::newRow("medium model") << qint64(1533774781) << "1.4 GB";
}

void TestModelManager::formatsBytes()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(ModelManager::_formatBytes(bytes), text);
}

void TestModelManager::placeholderChecksums_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("placeholder");
    const QString real = ModelCatalog::builtIn().at(1).sha256;
    // A placeholder must be exactly 64 characters. A repeating unit of 1, 4 or 8 characters
    // counts, while a 16-character unit does not.
    QTest::newRow("64 zeros") << QString(64, QLatin1Char('0')) << true;
    QTest::newRow("4-character unit repeated") << QStringLiteral("abc1").repeated(16) << true;
    QTest::newRow("8-character unit repeated") << QStringLiteral("deadbeef").repeated(8) << true;
    QTest::newRow("16-character unit repeated") << QStringLiteral("0123456789abcdef").repeated(4) << false;
    // With no repeating unit, a value made of only four distinct characters still counts as a
    // placeholder. Five distinct characters do not.
    QTest::newRow("four distinct characters, no period")
        << QStringLiteral("abcdabdcbadcaabbccddabcdbbacddcaabcdabdcbadcaabbccddabcdbbacddca") << true;
    QTest::newRow("five distinct characters, no period")
        << QStringLiteral("abcdeabdcbadcaabbccddabcdbbacddcaabcdabdcbadcaabbccddabcdbbacddc") << false;
    // A real digest of the built-in base row is never taken for a placeholder, in either letter
    // case.
    QTest::newRow("real digest") << real << false;
    QTest::newRow("real digest, upper case") << real.toUpper() << false;
    // 63 and 65 zeros fail the length rule, so they are not placeholders.
    QTest::newRow("63 zeros") << QString(63, QLatin1Char('0')) << false;
    QTest::newRow("65 zeros") << QString(65, QLatin1Char('0')) << false;
}

void TestModelManager::placeholderChecksums()
{
    QFETCH(QString, value);
    QFETCH(bool, placeholder);
    QCOMPARE(ModelManager::isPlaceholderChecksum(value), placeholder);
}

void TestModelManager::unknownModelIsAnArgumentError()
{
    auto manager = makeManager();
    // The download task fails instead of throwing, and errorOf gives the error with its type
    // prefix. getModelPath throws ArgumentError directly, whose message has no prefix.
    QCOMPARE(errorOf(manager->downloadModel(QStringLiteral("large"), {})),
             QStringLiteral("ArgumentError: Unknown model: large"));
    try {
        manager->getModelPath(QStringLiteral("large"));
        QFAIL("no error");
    } catch (const ArgumentError &error) {
        QCOMPARE(error.message(), QStringLiteral("Unknown model: large"));
    }
    LogCapture log;
    // isModelDownloaded does not fail on an unknown id. It answers false and logs the error.
    QCOMPARE(awaitTask(manager->isModelDownloaded(QStringLiteral("large"))), false);
    QVERIFY(log.contains(QStringLiteral("Error checking model: ArgumentError: Unknown model: large"),
                         LogLevel::error));
}

void TestModelManager::modelsDirectoryIsCreatedAndLogged()
{
    auto manager = makeManager();
    LogCapture log;
    // The first call creates the directory. Calling twice must log the creation exactly once.
    QCOMPARE(manager->getModelsDirectory(), m_modelsDirectory);
    QVERIFY(QFileInfo(m_modelsDirectory).isDir());
    QCOMPARE(manager->getModelsDirectory(), m_modelsDirectory);
    QCOMPARE(log.count(QStringLiteral("Created models directory: ") + m_modelsDirectory), 1);
}

void TestModelManager::sizeThreshold_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<bool>("skipVerification");
    QTest::addColumn<bool>("downloaded");
    QTest::addColumn<QString>("logged");
    // 1048575 is one byte under 1 MiB, the floor below which both quick and full checks reject the
    // file as incomplete.
    const QString tooSmall = QStringLiteral("Model file too small: 1048575 bytes, likely incomplete");
    QTest::newRow("1048575, quick") << qint64(1048575) << true << false << tooSmall;
    QTest::newRow("1048575, full") << qint64(1048575) << false << false << tooSmall;
    QTest::newRow("1048576, quick") << qint64(1048576) << true << true << QString();
    // At exactly 1 MiB the quick check passes on size alone, but hashing 'x' filler cannot match
    // the catalog digest.
    QTest::newRow("1048576, full: fails verification")
        << qint64(1048576) << false << false << QStringLiteral("Checksum mismatch:");
}

void TestModelManager::sizeThreshold()
{
    QFETCH(qint64, bytes);
    QFETCH(bool, skipVerification);
    QFETCH(bool, downloaded);
    QFETCH(QString, logged);
    writeFile(modelPath(), QByteArray(bytes, 'x'));
    // Setting the catalog size to exactly 1 MiB makes a 1048576-byte file match the expected size
    // too.
    m_catalog[1].sizeBytes = mebibyte; // so that only the threshold decides
    auto manager = makeManager();
    LogCapture log;
    QCOMPARE(awaitTask(manager->isModelDownloaded(QStringLiteral("base"), skipVerification)), downloaded);
    if (!logged.isEmpty())
        QVERIFY2(log.contains(framed(logged)), qPrintable(logged));
    // The "too small" message appears only below the floor. It never appears for the 1 MiB file,
    // whose full check fails on the checksum instead.
    QCOMPARE(log.contains(QStringLiteral("Model file too small")), bytes < mebibyte);
}

void TestModelManager::quickChecksTouchOnlyExistenceSizeAndCache()
{
    const QString base = QStringLiteral("base");
    auto manager = makeManager();
    // There is no file yet, so the quick check answers false, and the manager caches that answer.
    QVERIFY(!awaitTask(manager->isModelDownloaded(base, true)));

    // The cached answer stands, whatever is on disk now.
    writeFile(modelPath(), QByteArray(m_chain.sizeBytes, 'x')); // as long as the catalog says
    LogCapture log;
    QVERIFY(!awaitTask(manager->isModelDownloaded(base, true)));
    // The debug line shows the answer came from the cache, not from the file now on disk.
    QVERIFY(log.contains(QStringLiteral("Model \"base\" status from cache: false"), LogLevel::debug));

    // Without a cached answer, a quick check looks at the size only: no hashing.
    auto fresh = makeManager();
    // A quick check must never call the progress callback. A hashing check would report at least
    // 0.0.
    ProgressLog progress;
    QVERIFY(awaitTask(fresh->isModelDownloaded(base, true, progress.callback())));
    QVERIFY(progress.values.isEmpty());
    QVERIFY(!log.contains(QStringLiteral("Verifying SHA256")));

    // A full check re-examines the file, leaves a bad one in place and refreshes the cache.
    QVERIFY(!awaitTask(fresh->isModelDownloaded(base, false)));
    // The file that failed verification is not deleted.
    QVERIFY(QFile::exists(modelPath()));
    QVERIFY(!awaitTask(fresh->isModelDownloaded(base, true)));

    QVERIFY(QFile::remove(modelPath()));
    QVERIFY(QFile::copy(testModel(QStringLiteral("ggml-test-chain.bin")), modelPath()));
    // With the real model swapped in, a full check succeeds and caches true.
    QVERIFY(awaitTask(fresh->isModelDownloaded(base, false)));
    QVERIFY(QFile::remove(modelPath()));
    // With the file gone, the quick check still answers from the cached true. Only the full check
    // that follows notices the missing file.
    QVERIFY(awaitTask(fresh->isModelDownloaded(base, true)));
    QVERIFY(!awaitTask(fresh->isModelDownloaded(base, false)));
}

void TestModelManager::interruptedDownloadIsNotPresent_data()
{
    QTest::addColumn<qint64>("bytes");             // of the generated model's start; -1: the whole, damaged
    QTest::addColumn<bool>("present");             // to the quick check at start
    QTest::addColumn<QList<QByteArray>>("ranges"); // of the download that follows

    // A 3 MiB partial file makes the resumed request ask for bytes=3145728-, which is exactly its
    // length.
    QTest::newRow("3 MiB of it: resumed from there")
        << 3 * mebibyte << false << QList<QByteArray>{"bytes=3145728-"};
    // A file one byte short still fails the size comparison, so the resume asks only for the final
    // byte.
    QTest::newRow("one byte short: resumed")
        << m_chain.sizeBytes - 1 << false
        << QList<QByteArray>{"bytes=" + QByteArray::number(m_chain.sizeBytes - 1) + "-"};
    // Complete but wrong: that stays a verification failure for the user.
    QTest::newRow("whole but damaged") << qint64(-1) << true << QList<QByteArray>{};
}

void TestModelManager::interruptedDownloadIsNotPresent()
{
    QFETCH(qint64, bytes);
    QFETCH(bool, present);
    QFETCH(QList<QByteArray>, ranges);
    // A bytes value of -1 keeps the full length but overwrites the first 4096 bytes with 'x'. The
    // size then matches while the content does not.
    QByteArray content = readAll(testModel(QStringLiteral("ggml-test-chain.bin")));
    if (bytes >= 0)
        content = content.left(bytes);
    else
        content.replace(0, 4096, QByteArray(4096, 'x'));
    writeFile(modelPath(), content);
    QVERIFY(m_server->listen());
    auto manager = makeManager(m_server->baseUrl());
    LogCapture log;
    // The quick check compares sizes only. A truncated file is absent and logs "incomplete: N of M
    // bytes", while the damaged full-size file counts as present.
    QCOMPARE(awaitTask(manager->isModelDownloaded(QStringLiteral("base"), true)), present);
    QCOMPARE(log.contains(
                 QStringLiteral("Model file incomplete: %1 of %2 bytes").arg(bytes).arg(m_chain.sizeBytes),
                 LogLevel::warning),
             !present);
    // A present file ends the row here, since downloadModel would return without making a request.
    if (present)
        return;
    // The download that follows picks up where the file ends, without hashing the part first.
    QCOMPARE(awaitTask(manager->downloadModel(QStringLiteral("base"), {})), modelPath());
    QList<QByteArray> sent;
    for (const auto &request : m_server->requests())
        sent.append(request.range);
    QCOMPARE(sent, ranges);
    // There is exactly one hashing pass, over the finished file. The partial content is not hashed
    // before resuming.
    QCOMPARE(log.count(QStringLiteral("Verifying SHA256")), 1);
    QCOMPARE(QString::fromLatin1(sha256Of(modelPath())), m_chain.sha256);
}

void TestModelManager::fullVerification_data()
{
    QTest::addColumn<QString>("catalogSha256");
    QTest::addColumn<bool>("generatedModel"); // else filler of the catalog's size
    QTest::addColumn<bool>("downloaded");
    QTest::addColumn<QString>("logged");
    const QString real = m_chain.sha256;
    QString offByOne = real;
    // Only the last hex digit is flipped, between '0' and '1', so the catalog value differs from
    // the real digest in one character.
    offByOne[63] = real[63] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    QTest::newRow("intact") << real << true << true << QStringLiteral("Checksum verified: ");
    // The catalog value is compared without regard to letter case.
    QTest::newRow("catalog value in upper case") << real.toUpper() << true << true << QString();
    QTest::newRow("one digit off")
        << offByOne << true << false
        << QStringLiteral("Checksum mismatch:\n  Expected: %1\n  Actual: %2").arg(offByOne, real);
    // A placeholder digest skips hashing altogether, so even filler of the right size counts as
    // downloaded.
    QTest::newRow("placeholder catalog value: not verified")
        << QString(64, QLatin1Char('0')) << false << true << QString();
    // A 63-character catalog value is rejected on its length, before any digest comparison.
    QTest::newRow("catalog value of 63 characters")
        << real.left(63) << true << false << QStringLiteral("Invalid SHA256 hash length: 63");
}

void TestModelManager::fullVerification()
{
    QFETCH(QString, catalogSha256);
    QFETCH(bool, generatedModel);
    QFETCH(bool, downloaded);
    QFETCH(QString, logged);
    m_catalog[1].sha256 = catalogSha256;
    if (generatedModel)
        writeFile(modelPath(), readAll(testModel(QStringLiteral("ggml-test-chain.bin"))));
    else
        writeFile(modelPath(), QByteArray(m_chain.sizeBytes, 'x'));
    auto manager = makeManager();
    LogCapture log;
    ProgressLog progress;
    QCOMPARE(awaitTask(manager->isModelDownloaded(QStringLiteral("base"), false, progress.callback())),
             downloaded);
    if (!logged.isEmpty())
        QVERIFY2(log.contains(framed(logged)), qPrintable(logged));
    QVERIFY(QFile::exists(modelPath()));
    QVERIFY(!progress.offUiThread);
    QVERIFY(progress.strictlyIncreasing());

    if (!generatedModel) {
        // The placeholder row never hashes, so the callback is never called.
        QVERIFY(progress.values.isEmpty());
    } else if (catalogSha256.size() != 64) {
        // An invalid-length catalog value still reports the starting 0.0, then stops before any
        // hashing progress.
        QCOMPARE(progress.values, QList<double>{0.0});
    } else {
        // The real fractions of the file hashed, from 0.0 to all of it.
        QCOMPARE(progress.values.first(), 0.0);
        QCOMPARE(progress.values.last(), 1.0);
        const qsizetype inBetween = std::count_if(progress.values.begin(), progress.values.end(),
                                                  [](double value) { return value > 0.0 && value < 1.0; });
        // There is one intermediate value per whole MiB hashed. With integer division, a file just
        // under 8 MiB gives 7 values strictly between 0.0 and 1.0.
        QCOMPARE(inBetween, m_chain.sizeBytes / mebibyte);
    }
}

void TestModelManager::downloadStreamsReportsAndVerifies()
{
    QVERIFY(m_server->listen());
    auto manager = makeManager(m_server->baseUrl());
    LogCapture log;
    ProgressLog progress;
    const QString path = awaitTask(manager->downloadModel(QStringLiteral("base"), progress.callback()));

    QCOMPARE(path, modelPath());
    QCOMPARE(QString::fromLatin1(sha256Of(path)), m_chain.sha256);
    // A first download with no partial file is a single request with no Range header.
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests().first().path, QStringLiteral("/ggml-base.bin"));
    QCOMPARE(m_server->requests().first().range, QByteArray());

    // There is at least one progress value per 256 KiB received.
    QVERIFY(progress.values.size() >= m_chain.sizeBytes / (256 * 1024));
    QVERIFY(progress.strictlyIncreasing());
    QCOMPARE(progress.values.last(), 1.0);
    QVERIFY(!progress.offUiThread);

    QVERIFY(log.contains(QStringLiteral("Created models directory: ") + m_modelsDirectory));
    // The size in this line is the catalog size passed through _formatBytes.
    QVERIFY(log.contains(QStringLiteral("Downloading model: base (8.0 MB)")));
    QVERIFY(log.contains(QStringLiteral("Download attempt 1/3")));
    // The repository's reported digest is logged by its first 8 characters only.
    QVERIFY(log.contains(QStringLiteral("Found HuggingFace SHA256: %1...").arg(m_chain.sha256.left(8))));
    QVERIFY(log.contains(QStringLiteral("Found HuggingFace size: 8.0 MB")));
    // There is one progress line per whole MiB received. The final partial MiB gets none.
    QCOMPARE(log.count(QStringLiteral("Download progress: ")), int(m_chain.sizeBytes / mebibyte));
    // After 1 MiB of a file shown as 8.0 MB the share is 12.6%. So the file is a little under 8
    // MiB, since 1 / 0.126 is about 7.94.
    QVERIFY(log.contains(QStringLiteral("Download progress: 1.0 MB / 8.0 MB (12.6%)"), LogLevel::debug));
    QVERIFY(log.contains(QStringLiteral("Download complete: 8.0 MB")));
    QVERIFY(log.contains(QStringLiteral("Model downloaded successfully: ") + path));
}

void TestModelManager::attempts_data()
{
    QTest::addColumn<QList<Behaviour>>("behaviours"); // then normal answers
    QTest::addColumn<qint64>("partialBytes");         // file left by an earlier run; -1: none
    QTest::addColumn<bool>("partialCorrupt");
    QTest::addColumn<QList<QByteArray>>("ranges"); // one per request
    QTest::addColumn<QString>("error");            // empty: succeeds
    QTest::addColumn<bool>("errorIsPrefix");

    // Each scripted behaviour answers one request in turn. Requests after the script runs out get
    // normal answers.
    const Behaviour status500{Mode::internalError};
    const Behaviour status416{Mode::rangeUnsatisfied};
    const Behaviour cut{Mode::cutConnection, 3000000};
    const Behaviour wrong{Mode::wrongBytes};
    const QByteArray from3MiB = "bytes=3145728-";
    // Every failure row's error is tooManyFailures followed by the last attempt's error.
    const QString failedChecksum =
        tooManyFailures + "Last error: Exception: Model checksum verification failed";

    // Three failures use up all three attempts. With no partial file, none of the requests carries
    // a Range header.
    QTest::newRow("500 three times") << QList<Behaviour>{status500, status500, status500} << qint64(-1)
                                     << false << QList<QByteArray>{"", "", ""}
                                     << tooManyFailures +
                                            "Last error: Exception: Failed to download model: HTTP 500"
                                     << false;
    // A 416 answer to a resume deletes the partial file, so attempts 2 and 3 ask for the whole
    // file.
    QTest::newRow("416 three times, the partial file deleted after the first")
        << QList<Behaviour>{status416, status416, status416} << 2 * mebibyte << false
        << QList<QByteArray>{"bytes=2097152-", "", ""}
        << tooManyFailures + "Last error: Exception: Failed to download model: HTTP 416" << false;
    QTest::newRow("resumes from the partial file's size")
        << QList<Behaviour>{} << 3 * mebibyte << false << QList<QByteArray>{from3MiB} << QString() << false;
    // A server that ignores Range answers with the full body. The manager then writes from byte 0,
    // so even a corrupt partial file ends as a correct model after one request.
    QTest::newRow("200 to a range request rewrites from the start")
        << QList<Behaviour>{{Mode::ignoreRange}} << 3 * mebibyte << true << QList<QByteArray>{from3MiB}
        << QString() << false;
    // After a failed attempt the partial data is gone, so attempt 2 asks for the whole file rather
    // than resuming at 3 MiB.
    QTest::newRow("failed first attempt: attempt 2 starts at byte 0")
        << QList<Behaviour>{status500} << 3 * mebibyte << false << QList<QByteArray>{from3MiB, ""}
        << QString() << false;
    // Resuming onto a corrupt start gives a whole file that fails the checksum. That file is
    // discarded and attempt 2 starts from byte 0.
    QTest::newRow("corrupt partial file: fails the checksum, then starts at byte 0")
        << QList<Behaviour>{} << 3 * mebibyte << true << QList<QByteArray>{from3MiB, ""} << QString()
        << false;
    // A range starting at the file's full length asks for nothing. The server answers 416, and the
    // next attempt downloads the whole file.
    QTest::newRow("complete but corrupt file: 416, then replaced")
        << QList<Behaviour>{} << m_chain.sizeBytes << true
        << QList<QByteArray>{"bytes=" + QByteArray::number(m_chain.sizeBytes) + "-", ""} << QString()
        << false;
    QTest::newRow("cut connection, then a whole file")
        << QList<Behaviour>{cut} << qint64(-1) << false << QList<QByteArray>{"", ""} << QString() << false;
    // Only the start of the error is fixed for cut connections, so errorIsPrefix is set.
    QTest::newRow("cut connection three times")
        << QList<Behaviour>{cut, cut, cut} << qint64(-1) << false << QList<QByteArray>{"", "", ""}
        << tooManyFailures + "Last error: Exception: Download" << true;
    QTest::newRow("wrong bytes three times") << QList<Behaviour>{wrong, wrong, wrong} << qint64(-1) << false
                                             << QList<QByteArray>{"", "", ""} << failedChecksum << false;
    QTest::newRow("wrong bytes, then right ones")
        << QList<Behaviour>{wrong} << qint64(-1) << false << QList<QByteArray>{"", ""} << QString() << false;
}

void TestModelManager::attempts()
{
    QFETCH(QList<Behaviour>, behaviours);
    QFETCH(qint64, partialBytes);
    QFETCH(bool, partialCorrupt);
    QFETCH(QList<QByteArray>, ranges);
    QFETCH(QString, error);
    QFETCH(bool, errorIsPrefix);

    // This builds the file an earlier run left behind. partialCorrupt overwrites its first 4096
    // bytes.
    if (partialBytes >= 0) {
        QByteArray partial = readAll(testModel(QStringLiteral("ggml-test-chain.bin"))).left(partialBytes);
        if (partialCorrupt)
            partial.replace(0, 4096, QByteArray(4096, 'x'));
        writeFile(modelPath(), partial);
    }
    m_server->script(behaviours);
    QVERIFY(m_server->listen());
    auto manager = makeManager(m_server->baseUrl());
    LogCapture log;
    const QString outcome = errorOf(manager->downloadModel(QStringLiteral("base"), {}));

    QList<QByteArray> sent;
    for (const auto &request : m_server->requests())
        sent.append(request.range);
    QCOMPARE(sent, ranges);
    // "Resuming download from byte N" appears exactly once when there is a partial file, since
    // only the first attempt resumes.
    if (partialBytes > 0)
        QVERIFY(log.contains(QStringLiteral("Resuming download from byte %1").arg(partialBytes)));
    QCOMPARE(log.count(QStringLiteral("Resuming download")), partialBytes > 0 ? 1 : 0);

    if (error.isEmpty()) {
        QCOMPARE(outcome, QStringLiteral("no error"));
        QCOMPARE(QString::fromLatin1(sha256Of(modelPath())), m_chain.sha256);
        // On success every request but the last failed, giving one "failed" line per extra
        // request.
        QCOMPARE(log.count(QStringLiteral(" failed: ")), ranges.size() - 1);
    } else {
        QVERIFY2(errorIsPrefix ? outcome.startsWith(error) : outcome == error, qPrintable(outcome));
        // A failed download leaves no file behind, partial or whole.
        QVERIFY(!QFile::exists(modelPath()));
        for (int attempt = 1; attempt <= 3; ++attempt)
            QVERIFY(
                log.contains(QStringLiteral("Download attempt %1 failed: ").arg(attempt), LogLevel::error));
        // The waits between the three attempts start at the 5 ms base and double.
        QVERIFY(log.contains(QStringLiteral("Waiting 0.005s before retry...")));
        QVERIFY(log.contains(QStringLiteral("Waiting 0.01s before retry...")));
    }
}

void TestModelManager::repositoryEtagNeverDecidesVerification_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QByteArray>("etag"); // empty: the digest of what is served
    QTest::addColumn<bool>("succeeds");
    // Wrong bytes fail even when the repository digest agrees with them or is a placeholder. Right
    // bytes pass even when it differs. Only the catalog digest decides.
    QTest::newRow("wrong bytes with a matching etag") << Mode::wrongBytes << QByteArray() << false;
    QTest::newRow("wrong bytes with a placeholder etag") << Mode::wrongBytes << QByteArray(64, '0') << false;
    QTest::newRow("right bytes with a differing etag")
        << Mode::normal << QCryptographicHash::hash("other", QCryptographicHash::Sha256).toHex() << true;
}

void TestModelManager::repositoryEtagNeverDecidesVerification()
{
    QFETCH(Mode, mode);
    QFETCH(QByteArray, etag);
    QFETCH(bool, succeeds);
    if (!etag.isEmpty())
        m_server->setLinkedEtag(etag);
    // An empty script with a default behaviour gives every request the same mode.
    m_server->script({}, Behaviour{mode});
    QVERIFY(m_server->listen());
    auto manager = makeManager(m_server->baseUrl());
    LogCapture log;
    const QString outcome = errorOf(manager->downloadModel(QStringLiteral("base"), {}));

    QVERIFY(log.contains(QStringLiteral("Found HuggingFace SHA256: ")));
    if (!etag.isEmpty())
        QVERIFY(log.contains(QStringLiteral("Found HuggingFace SHA256: %1...").arg(etag.left(8))));
    // The repository digest is never a reason to skip verification.
    QVERIFY(!log.contains(QStringLiteral("skipping verification")));
    if (succeeds) {
        QCOMPARE(outcome, QStringLiteral("no error"));
        QCOMPARE(QString::fromLatin1(sha256Of(modelPath())), m_chain.sha256);
    } else {
        QCOMPARE(outcome, tooManyFailures + "Last error: Exception: Model checksum verification failed");
        // The Expected value in the mismatch log is the catalog digest, not the etag.
        QVERIFY(log.contains(QStringLiteral("  Expected: ") + m_chain.sha256));
        QVERIFY(!QFile::exists(modelPath()));
    }
}

void TestModelManager::presentModelMakesNoRequest()
{
    QVERIFY(QDir().mkpath(m_modelsDirectory));
    QVERIFY(QFile::copy(testModel(QStringLiteral("ggml-test-chain.bin")), modelPath()));
    QVERIFY(m_server->listen());
    auto manager = makeManager(m_server->baseUrl());
    LogCapture log;
    ProgressLog progress;
    // A complete file at the model path makes the download return at once. The callback gets only
    // 1.0, and the server sees no request.
    QCOMPARE(awaitTask(manager->downloadModel(QStringLiteral("base"), progress.callback())), modelPath());
    QCOMPARE(progress.values, QList<double>{1.0});
    QVERIFY(m_server->requests().isEmpty());
    QVERIFY(log.contains(QStringLiteral("Model already downloaded: ") + modelPath()));
}

void TestModelManager::silentServerTimesOut()
{
    m_server->script({}, Behaviour{Mode::delayHeaders, 0, 5000});
    QVERIFY(m_server->listen());
    auto manager = makeManager(m_server->baseUrl());
    // The first timeout, 200 ms, is the one the error reports as "0.2 s". The server delays its
    // headers well past it.
    manager->setTimeouts(std::chrono::milliseconds(200), std::chrono::seconds(600));
    LogCapture log;
    const QString outcome = errorOf(manager->downloadModel(QStringLiteral("base"), {}));
    QCOMPARE(outcome, tooManyFailures +
                          QStringLiteral("Last error: Exception: No response from 127.0.0.1:%1 within 0.2 s")
                              .arg(m_server->port()));
    // Each of the three attempts reaches the server and times out.
    QCOMPARE(m_server->requests().size(), 3);
    QCOMPARE(log.count(QStringLiteral("failed: Exception: No response from")), 3);
    QVERIFY(!QFile::exists(modelPath()));
}

void TestModelManager::selfSignedCertificateIsRefused()
{
    QVERIFY(QSslSocket::supportsSsl());
    // The certificate and key are written under the test's temporary root. The test fails if
    // openssl cannot make them.
    const auto identity = ModelRepositoryServer::makeSelfSignedCertificate(m_root->path());
    QVERIFY2(identity, "openssl could not make a certificate");
    QVERIFY(m_server->listenTls(identity->first, identity->second));
    auto manager = makeManager(m_server->baseUrl());
    LogCapture log;
    const QString outcome = errorOf(manager->downloadModel(QStringLiteral("base"), {}));

    // The error starts with the retry prefix and then a readable explanation of the certificate
    // failure.
    QVERIFY2(
        outcome.startsWith(tooManyFailures + "SSL Certificate Verification Failed\n\nThis usually means:\n"),
        qPrintable(outcome));
    const QString host = QStringLiteral("127.0.0.1:%1").arg(m_server->port());
    QVERIFY2(
        outcome.contains(QStringLiteral("\n\nTechnical details: HandshakeException: Certificate verification "
                                        "failed for ") +
                         host),
        qPrintable(outcome));
    // The explanation is logged once per attempt, three times in all.
    QCOMPARE(log.count(framed(QStringLiteral("SSL certificate verification failed during download.\n\n"
                                             "Possible causes:\n  1. System time is incorrect"))),
             3);
    QVERIFY(log.contains(
        framed(QStringLiteral("SSL certificate verification failed for %1\nSubject: /CN=127.0.0.1\n"
                              "Issuer: /CN=127.0.0.1\nValid from: ")
                   .arg(host)),
        LogLevel::warning));
    // The handshake fails before any HTTP request reaches the server.
    QVERIFY(m_server->requests().isEmpty());
    QVERIFY(!QFile::exists(modelPath()));
}

void TestModelManager::catalogOverrides_data()
{
    QTest::addColumn<QByteArray>("json"); // empty: no file at all
    QTest::addColumn<ModelInfo>("base");
    QTest::addColumn<QString>("warning");
    const ModelInfo builtIn = ModelCatalog::builtIn().at(1);
    // The row spells the digest in upper case, yet the result must compare equal to m_chain.
    const QByteArray row = R"({"id": "base", "fileName": "ggml-base.bin", "sizeBytes": )" +
                           QByteArray::number(m_chain.sizeBytes) + R"(, "sha256": ")" +
                           m_chain.sha256.toUpper().toLatin1() +
                           R"(", "description": "Generated test model"})";
    QTest::newRow("row of the same id replaced") << R"({"models": [)" + row + "]}" << m_chain << QString();
    // An unknown id is dropped with a warning, while the valid "base" row in the same file still
    // applies.
    QTest::newRow("unknown id ignored")
        << R"({"models": [{"id": "large", "fileName": "ggml-large.bin", "sizeBytes": 5, "sha256": ""}, )" +
               row + "]}"
        << m_chain << QStringLiteral("unknown model id \"large\" ignored");
    // A problem with the file as a whole, or with a row's fields, leaves the built-in catalog
    // unchanged and only adds a warning.
    QTest::newRow("malformed file") << QByteArray(R"({"models": [)") << builtIn << QStringLiteral("ignored");
    QTest::newRow("no models list") << QByteArray(R"({"rows": []})") << builtIn << QStringLiteral("ignored");
    // A file name that contains a path is refused, and with it the whole row.
    QTest::newRow("file name with a folder")
        << QByteArray(
               R"({"models": [{"id": "base", "fileName": "../ggml-base.bin", "sizeBytes": 5, "sha256": "ab"}]})")
        << builtIn << QStringLiteral("fileName must be a plain file name");
    // sizeBytes given as a JSON string is not accepted as a number.
    QTest::newRow("size not a number")
        << QByteArray(
               R"({"models": [{"id": "base", "fileName": "a.bin", "sizeBytes": "5", "sha256": "ab"}]})")
        << builtIn << QStringLiteral("sizeBytes must be a positive integer");
    // With no file at the path, nothing is overridden and a "not read" warning is logged.
    QTest::newRow("no file") << QByteArray() << builtIn << QStringLiteral("not read");
}

void TestModelManager::catalogOverrides()
{
    QFETCH(QByteArray, json);
    QFETCH(ModelInfo, base);
    QFETCH(QString, warning);
    const QString path = m_root->filePath(QStringLiteral("catalog.json"));
    // An empty json column writes no file, which is what the "no file" row needs.
    if (!json.isEmpty())
        writeFile(path, json);
    LogCapture log;
    const QList<ModelInfo> catalog = ModelCatalog::withOverrides(ModelCatalog::builtIn(), path);

    QList<ModelInfo> expected = ModelCatalog::builtIn();
    // Every row except base must match the built-in catalog exactly.
    expected[1] = base;
    QCOMPARE(catalog, expected);
    if (!warning.isEmpty())
        QVERIFY2(log.contains(warning, LogLevel::warning), qPrintable(warning));
}

void TestModelManager::defaultsComeFromTheEnvironment()
{
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // The default models directory lives under XDG_DATA_HOME, so the test needs that variable set
    // to a private location.
    QVERIFY2(!data.isEmpty(), "run through the test environment, which gives a private XDG_DATA_HOME");
    const QString catalog = m_root->filePath(QStringLiteral("catalog.json"));
    writeFile(catalog, R"({"models": [{"id": "base", "fileName": "ggml-base.bin", "sizeBytes": )" +
                           QByteArray::number(m_chain.sizeBytes) + R"(, "sha256": ")" +
                           m_chain.sha256.toLatin1() + R"(", "description": "Generated test model"}]})");
    QVERIFY(m_server->listen());
    qputenv("QUILLET_MODEL_CATALOG", catalog.toUtf8());
    // The repository URL is given with a trailing slash, yet the request path must still be
    // "/ggml-base.bin".
    qputenv("QUILLET_MODEL_REPOSITORY", (m_server->baseUrl() + QStringLiteral("/")).toUtf8());

    ModelManager manager;
    // The catalog keeps its four built-in rows. The override file replaces only base.
    QCOMPARE(manager.catalog().size(), 4);
    QCOMPARE(manager.modelInfo(QStringLiteral("base")), std::optional<ModelInfo>(m_chain));
    QCOMPARE(manager.modelInfo(QStringLiteral("tiny")), ModelCatalog::find(QStringLiteral("tiny")));
    const QString expectedPath = data + QStringLiteral("/Quillet/models/whisper/ggml-base.bin");
    QCOMPARE(manager.getModelPath(QStringLiteral("base")), expectedPath);
    // The override row matches the served file, so the download verifies and lands at the default
    // path.
    QCOMPARE(awaitTask(manager.downloadModel(QStringLiteral("base"), {})), expectedPath);
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests().first().path, QStringLiteral("/ggml-base.bin"));
}

QTEST_GUILESS_MAIN(TestModelManager)
#include "tst_model_manager.moc"
