// What Quillet keeps is the user's alone: the folders it makes are 0700 and
// its files 0600 whatever the umask, folders that exist keep their mode and
// are named once in the log when others can read them; the settings file
// stays private across Qt's rewrites; the log shows at most the first 20
// characters of the user's words, and only at the debug level.

#include "shared/providers/app_providers.h"
#include "shared/utils/app_config.h"
#include "shared/utils/app_logger.h"
#include "shared/utils/log_text.h"
#include "shared/utils/private_files.h"
#include "support/log_capture.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

namespace {

// -1 when there is nothing at `path`.
int modeOf(const QString &path)
{
    // Zero-initialised so nothing is left unset when stat fails.
    struct stat status {};
    // stat follows symbolic links; encodeName converts the path to the platform's file name
    // encoding.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
    // type bits.
    return int(status.st_mode & 07777);
}

QString octal(int mode)
{
    // Example: 0700, which is 448 in decimal, prints as "0700".
    return QStringLiteral("0") + QString::number(mode, 8);
}

// On failure the message shows the path and both modes in octal, e.g. "… is 0755, not 0700".
#define COMPARE_MODE(path, expected)                                                                         \
    QVERIFY2(modeOf(path) == (expected),                                                                     \
             qPrintable(QStringLiteral("%1 is %2, not %3").arg(path, octal(modeOf(path)), octal(expected))))

// Tests count log lines containing this text, so the full warning wording is checked only where a
// test asks for it.
const QString exposedWarning = QStringLiteral("is readable by other users");

} // namespace

class TestPrivacy : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void createdFoldersAndFilesAreTheUsersAlone_data();
    void createdFoldersAndFilesAreTheUsersAlone();
    void existingFolderKeepsItsModeAndIsNamedOnce();
    void chosenFolderOutsideQuilletsOwnIsCheckedAlone();
    void existingFileKeepsItsMode();
    void somethingInTheWayFails();
    void settingsFileStaysPrivateAcrossSaves();
    void logFolderAndFileArePrivate();
    void logNamesAnOpenSupportFolderInItsFile();

    void userTextInTheLog_data();
    void userTextInTheLog();

private:
    // Every path a test touches sits under the fake home inside this test's own temporary root.
    QString home(const QString &relative) const
    {
        return m_root->path() + QStringLiteral("/home/") + relative;
    }

    // A fresh temporary root for each test, created in init and removed in cleanup.
    std::unique_ptr<QTemporaryDir> m_root;
    // The umask in force before the test, restored in cleanup.
    mode_t m_umask = 022;
};

void TestPrivacy::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QVERIFY(QDir().mkpath(home(QString())));
    // HOME and the XDG folders point into the temporary root, so anything resolved through them is
    // created there.
    qputenv("HOME", home(QString()).toUtf8());
    qputenv("XDG_DATA_HOME", home(QStringLiteral(".local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home(QStringLiteral(".config")).toUtf8());
    // With no level in the environment, the log level comes from the environment set on the next
    // line.
    qunsetenv("QUILLET_LOG_LEVEL");
    AppConfig::instance().setEnvironment(Environment::development);
    // Tests start at umask 022 whatever the process had, and the old value is kept for cleanup.
    m_umask = ::umask(022);
}

void TestPrivacy::cleanup()
{
    ::umask(m_umask);
    // Shutting the logger down after each test means every test's AppLogger::init starts from a
    // stopped logger, before its home folder is deleted.
    AppLogger::shutdown();
    m_root.reset();
}

void TestPrivacy::createdFoldersAndFilesAreTheUsersAlone_data()
{
    QTest::addColumn<int>("mask");
    QTest::newRow("umask 022 (Debian's default)") << 022;
    QTest::newRow("umask 002 (user private groups)") << 002;
    QTest::newRow("umask 000") << 0;
    // 0277 also takes away the owner's write bit, so getting 0700 and 0600 shows that the modes
    // are set explicitly and not left to the umask.
    QTest::newRow("umask 277 (takes the owner's write)") << 0277;
}

void TestPrivacy::createdFoldersAndFilesAreTheUsersAlone()
{
    QFETCH(int, mask);
    ::umask(mode_t(mask));
    LogCapture log;

    const QString live = home(QStringLiteral("Quillet/Transcriptions/Live"));
    QString error;
    QVERIFY2(PrivateFiles::makeFolder(live, &error), qPrintable(error));
    // Every level the call created, parents included, must be 0700.
    for (const QString &folder :
         {home(QStringLiteral("Quillet")), home(QStringLiteral("Quillet/Transcriptions")), live})
        COMPARE_MODE(folder, 0700);

    QFile written(live + QStringLiteral("/a.txt"));
    // NewOnly makes the open fail if the file already exists.
    QVERIFY(PrivateFiles::open(written, QIODevice::WriteOnly | QIODevice::NewOnly));
    QCOMPARE(written.write("words"), 5);
    written.close();
    COMPARE_MODE(written.fileName(), 0600);

    const QString later = live + QStringLiteral("/later.db");
    QVERIFY(PrivateFiles::createFile(later));
    COMPARE_MODE(later, 0600);
    // createFile makes an empty 0600 file.
    QCOMPARE(QFileInfo(later).size(), 0);

    // Folders this call created itself are never reported.
    QCOMPARE(log.count(exposedWarning), 0);
}

void TestPrivacy::existingFolderKeepsItsModeAndIsNamedOnce()
{
    const QString quillet = home(QStringLiteral("Quillet"));
    QVERIFY(QDir().mkpath(quillet));
    // A folder that already exists and that others can read.
    QVERIFY(::chmod(QFile::encodeName(quillet).constData(), 0755) == 0);
    LogCapture log;

    QVERIFY(PrivateFiles::makeFolder(quillet + QStringLiteral("/Live")));
    // Calling it twice on the same path still succeeds; the warning count below shows the open
    // folder is named only once.
    QVERIFY(PrivateFiles::makeFolder(quillet + QStringLiteral("/Live")));
    QVERIFY(PrivateFiles::makeFolder(quillet + QStringLiteral("/Transcriptions/Files")));

    // The existing folder's mode is left as it was, while the new subfolders beneath it are 0700.
    COMPARE_MODE(quillet, 0755);
    COMPARE_MODE(quillet + QStringLiteral("/Live"), 0700);
    COMPARE_MODE(quillet + QStringLiteral("/Transcriptions"), 0700);
    QCOMPARE(log.count(exposedWarning), 1);
    QVERIFY(log.contains(QStringLiteral("Folder %1 is readable by other users (mode 0755)").arg(quillet),
                         LogLevel::warning));
}

// An existing parent that is not one of Quillet's own folders is neither changed nor reported;
// only a folder passed in directly is checked.
void TestPrivacy::chosenFolderOutsideQuilletsOwnIsCheckedAlone()
{
    // A recording folder chosen in the settings, inside a shared one.
    const QString shared = home(QStringLiteral("Music"));
    QVERIFY(QDir().mkpath(shared));
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0755) == 0);
    LogCapture log;

    QVERIFY(PrivateFiles::makeFolder(shared + QStringLiteral("/Dictations")));
    COMPARE_MODE(shared + QStringLiteral("/Dictations"), 0700);
    COMPARE_MODE(shared, 0755);
    QCOMPARE(log.count(exposedWarning), 0);

    const QString chosen = home(QStringLiteral("Music/Shared dictations"));
    QVERIFY(QDir().mkpath(chosen));
    QVERIFY(::chmod(QFile::encodeName(chosen).constData(), 0750) == 0);
    QVERIFY(PrivateFiles::makeFolder(chosen));
    // A folder that already exists keeps its mode even when others can read it; it is only
    // reported in the log.
    COMPARE_MODE(chosen, 0750);
    QCOMPARE(log.count(exposedWarning), 1);
    QVERIFY(log.contains(chosen + QStringLiteral(" is readable by other users (mode 0750)")));
}

void TestPrivacy::existingFileKeepsItsMode()
{
    QVERIFY(PrivateFiles::makeFolder(home(QStringLiteral("Quillet"))));
    const QString path = home(QStringLiteral("Quillet/shared.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);

    // Opening for append and calling createFile on a file that already exists keep its 0644 mode.
    QVERIFY(PrivateFiles::open(file, QIODevice::WriteOnly | QIODevice::Append));
    file.write("more");
    file.close();
    QVERIFY(PrivateFiles::createFile(path));
    COMPARE_MODE(path, 0644);
    // createFile does not truncate an existing file: the 4 bytes of "more" are still there.
    QCOMPARE(QFileInfo(path).size(), 4);
}

void TestPrivacy::somethingInTheWayFails()
{
    QVERIFY(PrivateFiles::makeFolder(home(QStringLiteral("Quillet"))));
    // A regular file sits where a folder is wanted.
    const QString blocker = home(QStringLiteral("Quillet/Live"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QString error;
    QVERIFY(!PrivateFiles::makeFolder(blocker, &error));
    // The error starts with the path that was asked for, and the same holds when the blocker is a
    // parent of that path.
    QVERIFY2(error.startsWith(blocker), qPrintable(error));
    QVERIFY(!PrivateFiles::makeFolder(blocker + QStringLiteral("/deeper"), &error));
    QVERIFY2(error.startsWith(blocker + QStringLiteral("/deeper")), qPrintable(error));
}

void TestPrivacy::settingsFileStaysPrivateAcrossSaves()
{
    std::shared_ptr<QSettings> preferences = loadPreferences();
    // A value the user typed, standing for what must not be readable by others.
    preferences->setValue(QStringLiteral("user_dictionary_entries"),
                          QStringLiteral("[{\"term\":\"Zorblax\"}]"));
    preferences->sync();
    QCOMPARE(preferences->status(), QSettings::NoError);
    const QString file = preferences->fileName();
    // The settings file lies under XDG_CONFIG_HOME, in a Quillet folder.
    QCOMPARE(file, home(QStringLiteral(".config/Quillet/Quillet.ini")));
    COMPARE_MODE(home(QStringLiteral(".config/Quillet")), 0700);
    COMPARE_MODE(file, 0600);

    // Qt replaces the file on every save.
    preferences->setValue(QStringLiteral("is_expanded_view"), true);
    preferences->sync();
    COMPARE_MODE(file, 0600);
    // A fresh load reads back the second save, so the rewritten file is still the one in use.
    QCOMPARE(loadPreferences()->value(QStringLiteral("is_expanded_view")).toBool(), true);
}

void TestPrivacy::logFolderAndFileArePrivate()
{
    AppLogger::init();
    AppLogger::warning(QStringLiteral("an entry"));

    // Even .local, which did not exist before the logger started, is created 0700.
    COMPARE_MODE(home(QStringLiteral(".local")), 0700);
    COMPARE_MODE(home(QStringLiteral(".local/share/Quillet")), 0700);
    COMPARE_MODE(home(QStringLiteral(".local/share/Quillet/logs")), 0700);
    COMPARE_MODE(home(QStringLiteral(".local/share/Quillet/logs/quillet.log")), 0600);
}

void TestPrivacy::logNamesAnOpenSupportFolderInItsFile()
{
    const QString support = home(QStringLiteral(".local/share/Quillet"));
    // The support folder exists first, open to others.
    QVERIFY(QDir().mkpath(support));
    QVERIFY(::chmod(QFile::encodeName(support).constData(), 0755) == 0);

    AppLogger::init();
    AppLogger::init(); // the settings window's fresh logger: not named again

    QFile log(support + QStringLiteral("/logs/quillet.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(log.readAll());
    // Two inits write the warning into the log file only once.
    QCOMPARE(content.count(QStringLiteral("Folder %1 is readable by other users").arg(support)), 1);
    COMPARE_MODE(support, 0755);
    // The existing folder keeps 0755, while the logs folder created under it is 0700.
    COMPARE_MODE(support + QStringLiteral("/logs"), 0700);
}

void TestPrivacy::userTextInTheLog_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // 42 characters long, which is the count shown at the info level.
    const QString words = QStringLiteral("quietly whispered secrets never leave home");
    // "quietly " (8) plus "whispered " (10) plus "se" (2) makes 20, then an ellipsis inside the
    // quotes.
    QTest::newRow("debug: first 20 characters") << "debug" << words << "\"quietly whispered se…\"";
    QTest::newRow("debug: short text whole") << "debug"
                                             << "hello world"
                                             << "\"hello world\"";
    QTest::newRow("debug: exactly 20") << "debug"
                                       << "twenty characters!!!"
                                       << "\"twenty characters!!!\"";
    // 19 characters come before the emoji, which takes two UTF-16 units; keeping 20 units would
    // split it, so the cut falls after 19.
    QTest::newRow("debug: no half character") << "debug" << QStringLiteral("nineteen characters😀 more")
                                              << QStringLiteral("\"nineteen characters…\"");
    QTest::newRow("info: length only") << "info" << words << "(42 characters)";
    // An empty level means no variable is set and the environment is production, which also shows
    // only the length.
    QTest::newRow("default: length only") << "" << words << "(42 characters)";
}

void TestPrivacy::userTextInTheLog()
{
    QFETCH(QString, level);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    if (level.isEmpty())
        AppConfig::instance().setEnvironment(Environment::production);
    else
        qputenv("QUILLET_LOG_LEVEL", level.toUtf8());
    AppLogger::init();

    QCOMPARE(LogText::quoted(text), shown);
    // Bare, for messages that do not quote (dictionary terms).
    QString bare = shown;
    if (shown.startsWith(QLatin1Char('"')))
        bare = shown.mid(1).chopped(shown.endsWith(QStringLiteral("…\"")) ? 2 : 1);
    QCOMPARE(LogText::shown(text), bare);
}

QTEST_GUILESS_MAIN(TestPrivacy)
#include "tst_privacy.moc"
