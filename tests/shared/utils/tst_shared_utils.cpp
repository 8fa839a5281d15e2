// The log (rotation, threshold, framing), the error handler, the error text
// form and the configuration read from the environment, on real files.

#include "shared/utils/app_config.h"
#include "shared/utils/app_exception.h"
#include "shared/utils/app_logger.h"
#include "shared/utils/app_paths.h"
#include "shared/utils/error_handler.h"
#include "shared/utils/model_repository_config.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Returns an empty array when the file cannot be opened, so a missing log reads the same as an
// empty one; tests that care whether the file exists check QFile::exists as well.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the content, then, when size is not negative, resizes the file to exactly that many
// bytes, padding or cutting the content. This builds a 10 MiB log from a 12-byte marker. A failing
// QVERIFY here returns from this helper only, and the calling test goes on but is marked failed.
void writeFile(const QString &path, const QByteArray &content, qint64 size = -1)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    if (size >= 0)
        QVERIFY(file.resize(size));
}

// Takes every AppException constructor and only changes typeName, so the error text rows can show
// the type name standing in for the plain "Exception" prefix.
class SampleException : public AppException {
public:
    using AppException::AppException;
    QString typeName() const override { return QStringLiteral("SampleException"); }
};

// One call to the console writer installed in init. The whole framed block is kept so threshold
// can compare it byte for byte with the log file.
struct ConsoleEntry {
    LogLevel level;
    QString block;
};

} // namespace

class TestSharedUtils : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rotationAtStart_data();
    void rotationAtStart();
    void rotationShiftsOldCopies();
    void initAgainAppendsToTheSameFile();
    void initFailsWhenTheLogCannotBeOpened_data();
    void initFailsWhenTheLogCannotBeOpened();
    void logBeforeInitGoesToTheConsoleOnly();

    void threshold_data();
    void threshold();
    void levelOverrideFromTheEnvironment();
    void entriesAreFramedAndFit120Columns();

    void errorHandlerLogsAtTheLevelItIsTold_data();
    void errorHandlerLogsAtTheLevelItIsTold();

    void errorTextForm_data();
    void errorTextForm();
    void environmentTextForm();
    void repositoryConfiguration_data();
    void repositoryConfiguration();

private:
    // The same path the logger reports from logFilePath in rotationAtStart, because init points
    // XDG_DATA_HOME at the temporary directory.
    QString logPath() const { return m_data->path() + QStringLiteral("/Quillet/logs/quillet.log"); }
    // Private, as Quillet makes it: a folder others can read is named in the log.
    void prepareLogFolder() const
    {
        // mkpath makes both folders. The loop then limits each of them to owner read, write and
        // search.
        QVERIFY(QDir().mkpath(m_data->path() + QStringLiteral("/Quillet/logs")));
        for (const char *folder : {"/Quillet", "/Quillet/logs"})
            QVERIFY(QFile::setPermissions(m_data->path() + QLatin1String(folder),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner));
    }

    // A fresh temporary directory for each test, made in init and deleted in cleanup, so no log
    // file or rotated copy carries over between tests.
    std::unique_ptr<QTemporaryDir> m_data;
    // Filled by the console writer lambda. init clears it before each test.
    QList<ConsoleEntry> m_console;
};

void TestSharedUtils::init()
{
    // Every path the code under test builds from XDG_DATA_HOME lands inside this test's own
    // directory.
    m_data = std::make_unique<QTemporaryDir>();
    QVERIFY(m_data->isValid());
    qputenv("XDG_DATA_HOME", m_data->path().toUtf8());
    // AppConfig is one shared instance, as environmentTextForm checks, so the log level override
    // and the environment a test sets would otherwise leak into the next test.
    qunsetenv("QUILLET_LOG_LEVEL");
    AppConfig::instance().setEnvironment(Environment::development);
    m_console.clear();
    // The lambda captures this, so cleanup removes it before the test object's state is torn down.
    AppLogger::setConsoleWriter([this](LogLevel level, const QString &block) {
        m_console.append({level, block});
    });
}

void TestSharedUtils::cleanup()
{
    // The logger is shut down before the temporary directory is removed, so its log file is no
    // longer open when the folder is deleted.
    AppLogger::shutdown();
    AppLogger::setConsoleWriter(nullptr);
    m_data.reset();
}

void TestSharedUtils::rotationAtStart_data()
{
    // The threshold is 10 MiB = 10 × 1024 × 1024 = 10485760 bytes, and it is inclusive. 10485759
    // bytes leaves the file alone, while 10485760 bytes and more moves it to ".1".
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("rotated");
    QTest::newRow("empty") << qint64(0) << false;
    QTest::newRow("one byte below 10 MiB") << qint64(10485759) << false;
    QTest::newRow("exactly 10 MiB") << qint64(10485760) << true;
    QTest::newRow("above 10 MiB") << qint64(10485761 + 4096) << true;
}

void TestSharedUtils::rotationAtStart()
{
    QFETCH(qint64, size);
    QFETCH(bool, rotated);
    prepareLogFolder();
    const QByteArray marker = "old content\n";
    // With size 0 the marker is cut away and an empty but existing log is left. With 10485761 +
    // 4096 the marker is followed by zero bytes.
    writeFile(logPath(), marker, size);

    AppLogger::init();

    QCOMPARE(AppLogger::logFilePath(), std::optional<QString>(logPath()));
    // After rotation the current log is recreated empty. Without rotation it keeps its byte count,
    // so init writes nothing to it.
    QCOMPARE(QFileInfo(logPath()).size(), rotated ? 0 : size);
    QCOMPARE(QFile::exists(logPath() + QStringLiteral(".1")), rotated);
    if (rotated) {
        QCOMPARE(QFileInfo(logPath() + QStringLiteral(".1")).size(), size);
        QVERIFY(readAll(logPath() + QStringLiteral(".1")).startsWith(marker));
    }
}

void TestSharedUtils::rotationShiftsOldCopies()
{
    // Three older copies plus a current log at exactly rotationSizeBytes: each copy moves up one
    // number, the old ".3" is dropped rather than becoming ".4", and the current log becomes ".1".
    prepareLogFolder();
    writeFile(logPath() + QStringLiteral(".1"), "copy one");
    writeFile(logPath() + QStringLiteral(".2"), "copy two");
    writeFile(logPath() + QStringLiteral(".3"), "copy three");
    writeFile(logPath(), "current", AppLogger::rotationSizeBytes);

    AppLogger::init();

    QVERIFY(readAll(logPath() + QStringLiteral(".1")).startsWith("current"));
    QCOMPARE(readAll(logPath() + QStringLiteral(".2")), QByteArray("copy one"));
    QCOMPARE(readAll(logPath() + QStringLiteral(".3")), QByteArray("copy two"));
    QVERIFY(!QFile::exists(logPath() + QStringLiteral(".4")));
    QCOMPARE(QFileInfo(logPath()).size(), 0);
}

void TestSharedUtils::initAgainAppendsToTheSameFile()
{
    // No folder is prepared here, so init makes the folders itself. The second init without a
    // shutdown reopens the same file and appends, leaving the first entry before the second.
    AppLogger::init();
    AppLogger::warning(QStringLiteral("first entry"));
    AppLogger::init();
    AppLogger::warning(QStringLiteral("second entry"));

    const QByteArray content = readAll(logPath());
    QVERIFY(content.contains("first entry"));
    QVERIFY(content.indexOf("second entry") > content.indexOf("first entry"));
}

void TestSharedUtils::initFailsWhenTheLogCannotBeOpened_data()
{
    // Each row puts a file where a folder is needed, or a folder where the log file goes.
    QTest::addColumn<QString>("blocker");
    QTest::addColumn<bool>("blockerIsFolder");
    QTest::newRow("support folder is a file") << QStringLiteral("Quillet") << false;
    QTest::newRow("log folder is a file") << QStringLiteral("Quillet/logs") << false;
    QTest::newRow("log file is a folder") << QStringLiteral("Quillet/logs/quillet.log") << true;
}

void TestSharedUtils::initFailsWhenTheLogCannotBeOpened()
{
    QFETCH(QString, blocker);
    QFETCH(bool, blockerIsFolder);
    const QString path = m_data->path() + QLatin1Char('/') + blocker;
    // For "Quillet" the parent is the temporary directory itself, so mkpath only has to succeed on
    // what already exists.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    if (blockerIsFolder)
        QVERIFY(QDir().mkpath(path));
    else
        writeFile(path, "in the way");

    // An unusable log location is reported by throwing AppException from init, not by logging to
    // the console alone.
    QVERIFY_THROWS_EXCEPTION(AppException, AppLogger::init());
}

void TestSharedUtils::logBeforeInitGoesToTheConsoleOnly()
{
    // No init has run, so logFilePath is empty and the entry reaches the console writer without
    // creating the log file.
    AppLogger::warning(QStringLiteral("early warning"));

    QCOMPARE(AppLogger::logFilePath(), std::nullopt);
    QCOMPARE(m_console.size(), 1);
    QVERIFY(m_console.first().block.contains(QStringLiteral("early warning")));
    QVERIFY(!QFile::exists(logPath()));
}

void TestSharedUtils::threshold_data()
{
    // Production writes warning, error and fatal and drops debug and info. Development writes
    // debug and info as well.
    QTest::addColumn<Environment>("environment");
    QTest::addColumn<LogLevel>("level");
    QTest::addColumn<bool>("written");
    const Environment production = Environment::production;
    QTest::newRow("production debug") << production << LogLevel::debug << false;
    QTest::newRow("production info") << production << LogLevel::info << false;
    QTest::newRow("production warning") << production << LogLevel::warning << true;
    QTest::newRow("production error") << production << LogLevel::error << true;
    QTest::newRow("production fatal") << production << LogLevel::fatal << true;
    QTest::newRow("development debug") << Environment::development << LogLevel::debug << true;
    QTest::newRow("development info") << Environment::development << LogLevel::info << true;
}

void TestSharedUtils::threshold()
{
    QFETCH(Environment, environment);
    QFETCH(LogLevel, level);
    QFETCH(bool, written);
    AppConfig::instance().setEnvironment(environment);
    AppLogger::init();
    // The threshold is fixed when the logger is made, not read per entry.
    AppConfig::instance().setEnvironment(environment == Environment::production ? Environment::development
                                                                                : Environment::production);

    // A single entry is written, so the whole file is exactly one framed block. That is why the
    // console block must equal the file byte for byte, attached error included.
    AppLogger::log(level, QStringLiteral("the entry"), QStringLiteral("the attached error"));

    const QByteArray file = readAll(logPath());
    QCOMPARE(file.contains("the entry"), written);
    QCOMPARE(m_console.size(), written ? 1 : 0);
    if (written) {
        QVERIFY(file.contains("the attached error"));
        QVERIFY(file.contains(logLevelLabel(level).toUtf8()));
        QCOMPARE(m_console.first().level, level);
        QCOMPARE(m_console.first().block.toUtf8(), file);
    }
}

void TestSharedUtils::levelOverrideFromTheEnvironment()
{
    // An override of "info" lowers the production threshold: info entries are kept, which
    // production alone would drop in threshold, while debug is still dropped.
    qputenv("QUILLET_LOG_LEVEL", "info");
    AppConfig::instance().setEnvironment(Environment::production);
    AppLogger::init();

    AppLogger::debug(QStringLiteral("debug entry"));
    AppLogger::info(QStringLiteral("info entry"));

    const QByteArray file = readAll(logPath());
    QVERIFY(!file.contains("debug entry"));
    QVERIFY(file.contains("info entry"));
}

void TestSharedUtils::entriesAreFramedAndFit120Columns()
{
    AppLogger::init();
    // 300 letters cycling a to z, then a second line whose emoji is one code point but two UTF-16
    // units. That is why widths are measured with toUcs4.
    QString longMessage;
    for (int i = 0; i < 300; ++i)
        longMessage += QChar('a' + i % 26);
    longMessage += QStringLiteral("\nsecond line with an emoji 🎙 in it");
    AppLogger::error(longMessage, QStringLiteral("Checksum mismatch:\n  Expected: abc\n  Actual: def"));

    const QStringList lines =
        QString::fromUtf8(readAll(logPath())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Each frame line is a corner plus 119 box-drawing characters, which is 120 columns.
    const QString top = QStringLiteral("┌") + QString(119, QChar(0x2500));
    const QString divider = QStringLiteral("├") + QString(119, QChar(0x2504));
    const QString bottom = QStringLiteral("└") + QString(119, QChar(0x2500));
    QCOMPARE(lines.first(), top);
    QCOMPARE(lines.last(), bottom);
    QCOMPARE(lines.count(divider), 2); // header | message | error

    QString messageSection;
    // The section counter goes up at each divider: 0 is the header, 1 the message and 2 the
    // attached error. Message rows are joined with '|' after the two-column "│ " prefix.
    int section = 0;
    for (const QString &line : lines.mid(1, lines.size() - 2)) {
        QVERIFY2(line.toUcs4().size() <= 120, qPrintable(line));
        if (line == divider) {
            ++section;
            continue;
        }
        QVERIFY2(line.startsWith(QStringLiteral("│ ")), qPrintable(line));
        if (section == 1)
            messageSection += line.mid(2) + QLatin1Char('|');
    }
    // Wrapped, not cut: every character is there, in order.
    QCOMPARE(messageSection.left(longMessage.indexOf('\n') + 3).remove(QLatin1Char('|')).size(), 300);
    QVERIFY(messageSection.contains(QStringLiteral("emoji 🎙 in it")));
    // The attached error's continuation lines keep their own two-space indent after the "│ "
    // prefix.
    QVERIFY(lines.contains(QStringLiteral("│   Expected: abc")));
}

void TestSharedUtils::errorHandlerLogsAtTheLevelItIsTold_data()
{
    // The fatal flag alone chooses between the fatal and error levels. Both pass the production
    // threshold, so each row gives exactly one entry.
    QTest::addColumn<bool>("fatal");
    QTest::addColumn<LogLevel>("level");
    QTest::newRow("not fatal") << false << LogLevel::error;
    QTest::newRow("fatal") << true << LogLevel::fatal;
}

void TestSharedUtils::errorHandlerLogsAtTheLevelItIsTold()
{
    QFETCH(bool, fatal);
    QFETCH(LogLevel, level);
    AppConfig::instance().setEnvironment(Environment::production);
    AppLogger::init();

    // The logged text puts "Qt Quick Framework Error: " before the exception's own toString form.
    ErrorHandler::handle(AppException(QStringLiteral("binding loop")), fatal);

    QCOMPARE(m_console.size(), 1);
    QCOMPARE(m_console.first().level, level);
    const QByteArray file = readAll(logPath());
    QVERIFY(file.contains("Qt Quick Framework Error: Exception: binding loop"));
    QVERIFY(file.contains(logLevelLabel(level).toUtf8()));
}

void TestSharedUtils::errorTextForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The form is "<typeName>: <message>", with " (caused by: <cause>)" added only when a cause is
    // given. what() gives the same text. LoggedError keeps a std::exception's what() bare, but
    // adds the type prefix for an AppException.
    QTest::newRow("general") << AppException(QStringLiteral("disk full")).toString()
                             << QStringLiteral("Exception: disk full");
    QTest::newRow("general with cause")
        << AppException(QStringLiteral("disk full"), QStringLiteral("ENOSPC")).toString()
        << QStringLiteral("Exception: disk full (caused by: ENOSPC)");
    QTest::newRow("subclass what()")
        << QString::fromUtf8(SampleException(QStringLiteral("bad"), QStringLiteral("worse")).what())
        << QStringLiteral("SampleException: bad (caused by: worse)");
    QTest::newRow("logged from std::exception")
        << *LoggedError(std::runtime_error("plain failure")).text() << QStringLiteral("plain failure");
    QTest::newRow("logged from an application error")
        << *LoggedError(SampleException(QStringLiteral("typed"))).text()
        << QStringLiteral("SampleException: typed");
}

void TestSharedUtils::errorTextForm()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

void TestSharedUtils::environmentTextForm()
{
    QCOMPARE(environmentToString(Environment::development), QStringLiteral("Environment.development"));
    QCOMPARE(environmentToString(Environment::production), QStringLiteral("Environment.production"));
    // Both calls must return the same object, which is the shared state init resets.
    QCOMPARE(&AppConfig::instance(), &AppConfig::instance());
    QCOMPARE(AppPaths::applicationSupportDirectory(), m_data->path() + QStringLiteral("/Quillet"));
}

void TestSharedUtils::repositoryConfiguration_data()
{
    QTest::addColumn<QByteArray>("repository");
    QTest::addColumn<QByteArray>("catalog");
    QTest::addColumn<QString>("expectedUrl");
    QTest::addColumn<std::optional<QString>>("expectedCatalog");
    // An empty value given to qputenv counts as unset: the default URL is used and there is no
    // catalog override. Values are trimmed of white space, trailing slashes are dropped from the
    // URL, and white space alone also counts as unset.
    QTest::newRow("defaults") << QByteArray() << QByteArray()
                              << QString::fromLatin1(ModelRepositoryConfig::defaultRepositoryUrl)
                              << std::optional<QString>();
    QTest::newRow("local repository, trailing slashes dropped")
        << QByteArray(" http://127.0.0.1:8642/models// ") << QByteArray("/tmp/catalog.json")
        << QStringLiteral("http://127.0.0.1:8642/models")
        << std::optional<QString>(QStringLiteral("/tmp/catalog.json"));
    QTest::newRow("blank values mean unset")
        << QByteArray("   ") << QByteArray("  ")
        << QString::fromLatin1(ModelRepositoryConfig::defaultRepositoryUrl) << std::optional<QString>();
}

void TestSharedUtils::repositoryConfiguration()
{
    QFETCH(QByteArray, repository);
    QFETCH(QByteArray, catalog);
    QFETCH(QString, expectedUrl);
    QFETCH(std::optional<QString>, expectedCatalog);
    qputenv("QUILLET_MODEL_REPOSITORY", repository);
    qputenv("QUILLET_MODEL_CATALOG", catalog);

    QCOMPARE(ModelRepositoryConfig::repositoryBaseUrl(), expectedUrl);
    QCOMPARE(ModelRepositoryConfig::catalogOverridePath(), expectedCatalog);
    // Both variables are removed so later tests read neither of them.
    qunsetenv("QUILLET_MODEL_REPOSITORY");
    qunsetenv("QUILLET_MODEL_CATALOG");
}

QTEST_GUILESS_MAIN(TestSharedUtils)
#include "tst_shared_utils.moc"
