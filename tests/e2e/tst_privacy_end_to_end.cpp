// The privacy promise, kept by the real binary on the harness's servers.
//
// Offline: run as root, the whole test enters a new network namespace with
// loopback only before anything else starts, so the application, the local
// model repository and the harness's unix sockets (X, PulseAudio) are all
// reachable and nothing else is. The application runs under
// `strace -f -e trace=connect`; every AF_INET or AF_INET6 connect counts,
// loopback too. A dictation with the model already in place makes none; a
// first start makes them only to the local repository it downloads from; a
// start without a model (the control) is seen trying the public repository.
//
// Private: a first run under umask 022 leaves every folder it made 0700 and
// every file 0600, a folder that was there keeps its mode and is named once
// in the log; the log holds neither the dictated words nor the dictionary's
// terms (at debug level the first 20 characters of a text at most); the text
// put on the clipboard for the paste carries the hint that keeps it out of
// clipboard histories, and is not left there.

#include "support/application_process.h"
#include "support/model_catalog_file.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString hotkey = QStringLiteral("ctrl+alt+d");
const QString dictionaryTerm = QStringLiteral("Zorbulaxine");
// What the private model hears, whatever is said.
const QString spokenWords = QStringLiteral("quietly whispered secrets never leave home");

// Why the test could not enter a namespace of its own; empty when it did.
QString s_isolationProblem;

QString enterPrivateNetwork()
{
    if (::geteuid() != 0)
        return QStringLiteral("needs root to enter a network namespace of its own (unshare -n)");
    if (::unshare(CLONE_NEWNET) != 0)
        return QStringLiteral("unshare(CLONE_NEWNET) is not permitted here: ") +
               QString::fromLocal8Bit(std::strerror(errno));
    // A new namespace has only loopback, and that down.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0 &&
                    (request.ifr_flags |= IFF_UP, ::ioctl(fd, SIOCSIFFLAGS, &request) == 0);
    if (fd >= 0)
        ::close(fd);
    return up ? QString() : QStringLiteral("loopback could not be brought up in the new namespace");
}

QStringList networkInterfaces()
{
    QStringList names;
    if (struct if_nameindex *list = ::if_nameindex()) {
        for (struct if_nameindex *entry = list; entry->if_index != 0; ++entry)
            names.append(QString::fromLatin1(entry->if_name));
        ::if_freenameindex(list);
    }
    return names;
}

struct Connection {
    QString family; // AF_INET, AF_INET6, AF_UNIX
    QString address;
    int port = 0;
    QString line;
};

// Every connect in a `strace -f -e trace=connect` output file.
QList<Connection> connectionsIn(const QString &traceFile)
{
    static const QRegularExpression call(QStringLiteral("connect\\(\\d+, \\{sa_family=(AF_\\w+)"));
    static const QRegularExpression inet(
        QStringLiteral("sin_port=htons\\((\\d+)\\), sin_addr=inet_addr\\(\"([^\"]+)\"\\)"));
    static const QRegularExpression inet6(
        QStringLiteral("sin6_port=htons\\((\\d+)\\).*inet_pton\\(AF_INET6, \"([^\"]+)\""));
    QList<Connection> connections;
    QFile file(traceFile);
    if (!file.open(QIODevice::ReadOnly))
        return connections;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch found = call.match(line);
        if (!found.hasMatch())
            continue;
        Connection connection{found.captured(1), {}, 0, line};
        const QRegularExpressionMatch address =
            (connection.family == QLatin1String("AF_INET6") ? inet6 : inet).match(line);
        if (address.hasMatch()) {
            connection.port = address.captured(1).toInt();
            connection.address = address.captured(2);
        }
        connections.append(connection);
    }
    return connections;
}

QList<Connection> internetConnections(const QList<Connection> &all)
{
    QList<Connection> internet;
    for (const Connection &connection : all) {
        if (connection.family == QLatin1String("AF_INET") || connection.family == QLatin1String("AF_INET6"))
            internet.append(connection);
    }
    return internet;
}

QString describe(const QList<Connection> &connections)
{
    QStringList lines;
    for (const Connection &connection : connections)
        lines.append(connection.line);
    return lines.join(QLatin1Char('\n'));
}

int modeOf(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return int(status.st_mode & 07777);
}

#define COMPARE_MODE(path, expected)                                                                         \
    QVERIFY2(modeOf(path) == (expected),                                                                     \
             qPrintable(QStringLiteral("%1 is 0%2, not 0%3")                                                 \
                            .arg(path, QString::number(modeOf(path), 8), QString::number(expected, 8))))

// Runs a program to its end and gives its standard output; empty on failure.
QByteArray outputOf(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

} // namespace

class TestPrivacyEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void dictationWithACachedModelConnectsNowhere();
    void fileTranscriptionWithACachedModelConnectsNowhere();
    void firstStartConnectsOnlyToTheLocalRepository();
    void controlStartWithoutAModelTriesTheRepository();

    void firstRunKeepsEverythingPrivate_data();
    void firstRunKeepsEverythingPrivate();

private:
    // Why the offline cases cannot run here; empty when they can.
    static QString offlineSkipReason();
    // strace around the application, writing to `traceFile`.
    QStringList tracer(const QString &traceFile) const;
    // Stores the dictionary term before the application starts.
    static void storeDictionary(ApplicationProcess &app);
    // One dictation: hotkey, speech, hotkey; the text in the target's field.
    void dictate(ApplicationProcess &app, TextTarget &target, const QString &expected);

    QTemporaryDir m_folder;
    QString m_speech;
};

void TestPrivacyEndToEnd::initTestCase()
{
    // What a user with Debian's default umask gets; folders the test itself
    // makes for the application (its settings) are then readable by others.
    ::umask(022);
    m_speech = m_folder.filePath(QStringLiteral("speech.wav"));
    QString error;
    QVERIFY2(runProgram(QStringLiteral("espeak-ng"),
                        {QStringLiteral("-w"), m_speech, QStringLiteral("Please write this down.")}, &error),
             qPrintable(error));
    if (s_isolationProblem.isEmpty())
        QCOMPARE(networkInterfaces(), QStringList{QStringLiteral("lo")});
}

QString TestPrivacyEndToEnd::offlineSkipReason()
{
    if (!s_isolationProblem.isEmpty())
        return QStringLiteral("offline check skipped: ") + s_isolationProblem;
    if (!runProgram(QStringLiteral("strace"),
                    {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("true")}))
        return QStringLiteral("offline check skipped: strace is missing or may not trace here");
    return {};
}

QStringList TestPrivacyEndToEnd::tracer(const QString &traceFile) const
{
    // seccomp-bpf: the application stops only for connect, not for every call.
    return {QStringLiteral("strace"),
            QStringLiteral("-f"),
            QStringLiteral("--seccomp-bpf"),
            QStringLiteral("-qq"),
            QStringLiteral("-e"),
            QStringLiteral("trace=connect"),
            QStringLiteral("-o"),
            traceFile};
}

void TestPrivacyEndToEnd::storeDictionary(ApplicationProcess &app)
{
    QSettings settings(app.home(QStringLiteral(".config/Quillet/Quillet.ini")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("user_dictionary_entries"),
                      QStringLiteral("[{\"term\":\"%1\",\"phoneticHint\":null,\"domainId\":null,"
                                     "\"isEnabled\":true,\"createdAt\":\"2025-01-01T10:00:00.000\"}]")
                          .arg(dictionaryTerm));
    settings.sync();
}

void TestPrivacyEndToEnd::dictate(ApplicationProcess &app, TextTarget &target, const QString &expected)
{
    const QString window = target.start();
    QVERIFY(!window.isEmpty());
    QVERIFY(runProgram(QStringLiteral("xdotool"),
                       {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}));
    QVERIFY(QTest::qWaitFor([&] { return target.has("FOCUSED"); }, 10000));

    QVERIFY(runProgram(QStringLiteral("xdotool"), {QStringLiteral("key"), hotkey}));
    // Info lines: they are there at either level the tests use.
    QVERIFY2(QTest::qWaitFor([&] { return app.logged(QStringLiteral("Created recording file: ")); }, 20000),
             qPrintable(app.log().right(3000)));
    QVERIFY(runProgram(QStringLiteral("paplay"),
                       {QStringLiteral("--device=") + qEnvironmentVariable("QUILLET_TEST_SINK"), m_speech}));
    QTest::qWait(300);
    QVERIFY(runProgram(QStringLiteral("xdotool"), {QStringLiteral("key"), hotkey}));
    // The paste ends with the space that keeps the next dictation apart.
    QVERIFY2(QTest::qWaitFor([&] { return target.has("TEXT:" + expected.toUtf8() + ' '); }, 60000),
             qPrintable(QString::fromUtf8(target.output()) + app.log().right(3000)));
    QVERIFY(QTest::qWaitFor([&] { return app.logged(QStringLiteral("Text output completed in ")); }, 10000));
}

void TestPrivacyEndToEnd::dictationWithACachedModelConnectsNowhere()
{
    if (const QString why = offlineSkipReason(); !why.isEmpty())
        QSKIP(qPrintable(why));
    const QString model =
        qEnvironmentVariable("QUILLET_TEST_MODELS") + QStringLiteral("/ggml-test-chain.bin");
    ApplicationProcess app(QStringLiteral(QUILLET_BINARY), hotkey);
    const QString models = app.home(QStringLiteral(".local/share/Quillet/models/whisper"));
    QVERIFY(QDir().mkpath(models));
    QVERIFY(QFile::copy(model, models + QStringLiteral("/ggml-base.bin")));
    const QString trace = app.home(QStringLiteral("connect.trace"));
    app.setWrapper(tracer(trace));
    QVERIFY(app.start(model));
    QVERIFY2(app.waitUntilReady(90000), qPrintable(app.log().right(3000)));

    TextTarget target(QStringLiteral(PASTE_TARGET));
    dictate(app, target, QStringLiteral("hello world"));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(app.signalAndWait(SIGTERM, 10000), 0);

    const QList<Connection> all = connectionsIn(trace);
    const QList<Connection> internet = internetConnections(all);
    qInfo("dictation with a cached model: %d internet connections, %d in all (local sockets)",
          int(internet.size()), int(all.size()));
    QVERIFY2(!all.isEmpty(), "the trace saw no connection at all, not even to the X server");
    QVERIFY2(internet.isEmpty(), qPrintable(describe(internet)));
}

void TestPrivacyEndToEnd::fileTranscriptionWithACachedModelConnectsNowhere()
{
    if (const QString why = offlineSkipReason(); !why.isEmpty())
        QSKIP(qPrintable(why));
    const QString model =
        qEnvironmentVariable("QUILLET_TEST_MODELS") + QStringLiteral("/ggml-test-chain.bin");
    QTemporaryDir home;
    const QString models = home.filePath(QStringLiteral(".local/share/Quillet/models/whisper"));
    QVERIFY(QDir().mkpath(models));
    QVERIFY(QFile::copy(model, models + QStringLiteral("/ggml-base.bin")));
    QVERIFY(writeModelCatalog(home.filePath(QStringLiteral("catalog.json")), model));
    const QString trace = home.filePath(QStringLiteral("connect.trace"));

    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("QUILLET_MODEL_CATALOG"),
                       home.filePath(QStringLiteral("catalog.json")));
    cli.setProcessEnvironment(environment);
    // The settings' model, already downloaded: the command must not look for it anywhere else.
    const QStringList command =
        tracer(trace) + QStringList{QStringLiteral(QUILLET_BINARY), QStringLiteral("transcribe"), m_speech};
    cli.start(command.first(), command.mid(1));
    QVERIFY(cli.waitForFinished(120000));
    const QByteArray errors = cli.readAllStandardError();
    QVERIFY2(cli.exitCode() == 0, errors.constData());
    QVERIFY2(cli.readAllStandardOutput().contains("hello world"), errors.constData());

    const QList<Connection> internet = internetConnections(connectionsIn(trace));
    qInfo("file transcription: %d internet connections", int(internet.size()));
    QVERIFY2(internet.isEmpty(), qPrintable(describe(internet)));
}

void TestPrivacyEndToEnd::firstStartConnectsOnlyToTheLocalRepository()
{
    if (const QString why = offlineSkipReason(); !why.isEmpty())
        QSKIP(qPrintable(why));
    ApplicationProcess app(QStringLiteral(QUILLET_BINARY), hotkey);
    const QString trace = app.home(QStringLiteral("connect.trace"));
    app.setWrapper(tracer(trace));
    QVERIFY(app.start(qEnvironmentVariable("QUILLET_TEST_MODELS") + QStringLiteral("/ggml-test-chain.bin")));
    QVERIFY2(app.waitUntilReady(90000), qPrintable(app.log().right(3000)));
    QCOMPARE(app.signalAndWait(SIGTERM, 10000), 0);

    const QList<Connection> internet = internetConnections(connectionsIn(trace));
    qInfo("first start with the download: %d internet connections, all to 127.0.0.1:%d", int(internet.size()),
          int(app.repositoryPort()));
    QVERIFY2(!internet.isEmpty(), "the download was not seen in the trace");
    for (const Connection &connection : internet) {
        QVERIFY2(connection.family == QLatin1String("AF_INET") &&
                     connection.address == QLatin1String("127.0.0.1") &&
                     connection.port == app.repositoryPort(),
                 qPrintable(connection.line));
    }
}

void TestPrivacyEndToEnd::controlStartWithoutAModelTriesTheRepository()
{
    if (const QString why = offlineSkipReason(); !why.isEmpty())
        QSKIP(qPrintable(why));
    ApplicationProcess app(QStringLiteral(QUILLET_BINARY), hotkey);
    app.useBuiltInRepository();
    const QString trace = app.home(QStringLiteral("connect.trace"));
    app.setWrapper(tracer(trace));
    QVERIFY(app.start(QString()));
    const bool tried =
        QTest::qWaitFor([&] { return !internetConnections(connectionsIn(trace)).isEmpty(); }, 60000);
    QTest::qWait(500); // the rest of the first attempt
    QCOMPARE(app.signalAndWait(SIGTERM, 10000), 0);
    const QList<Connection> internet = internetConnections(connectionsIn(trace));
    qInfo("control, a start without a model: %d internet connection attempts:\n%s", int(internet.size()),
          qPrintable(describe(internet)));
    QVERIFY2(tried, qPrintable(app.log().right(3000)));
    QVERIFY(QFileInfo::exists(app.home(QStringLiteral(".local/share/Quillet/models/whisper"))));
    QVERIFY(
        !QFileInfo::exists(app.home(QStringLiteral(".local/share/Quillet/models/whisper/ggml-base.bin"))));
}

void TestPrivacyEndToEnd::firstRunKeepsEverythingPrivate_data()
{
    QTest::addColumn<QString>("logLevel");
    QTest::newRow("info (everything the default level writes, and more)") << "info";
    QTest::newRow("debug") << "debug";
}

void TestPrivacyEndToEnd::firstRunKeepsEverythingPrivate()
{
    QFETCH(QString, logLevel);
    ApplicationProcess app(QStringLiteral(QUILLET_BINARY), hotkey,
                           QJsonObject{{"customPrompt", "Minutes of the board on Project Quokkaberry"}});
    app.setLogLevel(logLevel);
    storeDictionary(app);
    QVERIFY(
        app.start(qEnvironmentVariable("QUILLET_TEST_MODELS") + QStringLiteral("/ggml-test-private.bin")));
    QVERIFY2(app.waitUntilReady(90000), qPrintable(app.log().right(3000)));

    // The settings window first, from the main window's Ctrl+,: opening it
    // re-opens the log, which must keep the level it was started with.
    QString mainWindow;
    QVERIFY(QTest::qWaitFor([&] { return !(mainWindow = app.visibleMainWindow()).isEmpty(); }, 10000));
    QVERIFY(runProgram(QStringLiteral("xdotool"),
                       {QStringLiteral("windowactivate"), QStringLiteral("--sync"), mainWindow,
                        QStringLiteral("key"), QStringLiteral("ctrl+comma")}));
    QVERIFY2(
        QTest::qWaitFor(
            [&] { return app.logged(QStringLiteral("Starting secondary window: type=settings")); }, 20000),
        qPrintable(app.log().right(3000)));

    TextTarget target(QStringLiteral(PASTE_TARGET));
    dictate(app, target, spokenWords);
    if (QTest::currentTestFailed())
        return;

    // The text was on the clipboard marked for clipboard histories while it
    // was pasted, and is not left there afterwards.
    QTRY_VERIFY2(target.has("HINT:secret"), target.output().constData());
    const QString clipboard = QStringLiteral("clipboard");
    QVERIFY(QTest::qWaitFor(
        [&] {
            return !outputOf(QStringLiteral("xclip"), {"-o", "-selection", clipboard, "-t", "UTF8_STRING"})
                        .contains(spokenWords.toUtf8());
        },
        5000));
    const QList<QByteArray> targets =
        outputOf(QStringLiteral("xclip"), {"-o", "-selection", clipboard, "-t", "TARGETS"}).split('\n');
    QVERIFY2(!targets.contains("x-kde-passwordManagerHint"), targets.join(' ').constData());

    QCOMPARE(app.signalAndWait(SIGTERM, 10000), 0);

    // Made by this run: the user's alone.
    const QStringList folders{
        "Quillet",
        "Quillet/Live",
        "Quillet/Transcriptions",
        "Quillet/Transcriptions/Live",
        ".local",
        ".local/share",
        ".local/share/Quillet",
        ".local/share/Quillet/logs",
        ".local/share/Quillet/models",
        ".local/share/Quillet/models/whisper",
    };
    for (const QString &folder : folders)
        COMPARE_MODE(app.home(folder), 0700);
    QStringList files{".local/share/Quillet/logs/quillet.log",
                      ".local/share/Quillet/models/whisper/ggml-base.bin"};
    const QStringList recordings = app.files(QStringLiteral("Quillet/Live"), QStringLiteral("*.wav"));
    const QStringList transcripts =
        app.files(QStringLiteral("Quillet/Transcriptions/Live"), QStringLiteral("*.txt"));
    QCOMPARE(recordings.size(), 1);
    QCOMPARE(transcripts.size(), 1);
    files << "Quillet/Live/" + recordings.first() << "Quillet/Transcriptions/Live/" + transcripts.first();
    for (const QString &file : files)
        COMPARE_MODE(app.home(file), 0600);

    // Nothing of the program's in the cache folder for others to read (Qt's
    // shader cache would be there, made with the umask's mode). The graphics
    // driver's own cache, shared by every program that draws, is not ours.
    QDirIterator cached(app.home(QStringLiteral(".cache")),
                        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList exposed;
    while (cached.hasNext()) {
        const QFileInfo entry(cached.next());
        if (!entry.filePath().contains(QStringLiteral("/.cache/mesa_shader_cache")) &&
            entry.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup))
            exposed << entry.filePath();
    }
    QVERIFY2(exposed.isEmpty(), qPrintable(exposed.join(QLatin1Char('\n'))));

    // The settings folder the test made first keeps its mode and is named once.
    const QString settings = app.home(QStringLiteral(".config/Quillet"));
    COMPARE_MODE(settings, 0755);
    // Entries wrap at 120 columns: a word cut at the edge must still be found.
    const QString log = app.log().replace(QStringLiteral("\n│ "), QString());
    QCOMPARE(log.count(QStringLiteral("Folder %1 is readable by other users").arg(settings)), 1);

    // The words and the terms stay out of the log.
    for (const QString &secret : {dictionaryTerm, QStringLiteral("Quokkaberry"), QStringLiteral("leave home"),
                                  QStringLiteral("secrets never")})
        QVERIFY2(!log.contains(secret, Qt::CaseInsensitive),
                 qPrintable(secret + QStringLiteral(" is logged")));
    if (logLevel == QLatin1String("debug")) {
        QVERIFY2(log.contains(QStringLiteral("\"") + spokenWords.left(20) + QStringLiteral("…\"")),
                 qPrintable(log.right(3000)));
    } else {
        QVERIFY(!log.contains(QStringLiteral("whispered"), Qt::CaseInsensitive));
        QVERIFY(!log.contains(spokenWords.left(20), Qt::CaseInsensitive));
        QVERIFY(log.contains(QStringLiteral("(%1 characters)").arg(spokenWords.size())));
        QVERIFY2(!log.contains(QStringLiteral(" DEBUG\n")), qPrintable(log.right(3000)));
    }
}

int main(int argc, char **argv)
{
    // Before any thread exists: a namespace is per thread, and every process
    // started from here on inherits this one.
    s_isolationProblem = enterPrivateNetwork();
    QCoreApplication application(argc, argv);
    TestPrivacyEndToEnd test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_privacy_end_to_end.moc"
