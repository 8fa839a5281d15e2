// The application itself, end to end, on the harness's X server, window
// manager, tray and sound server: the real binary starts with an empty home
// folder, fetches the generated model from a local repository, registers
// its hotkey; a key press from xdotool starts a dictation, speech played
// into the virtual microphone is recorded, a second press ends it, and the
// text must arrive in another application's focused text field.

#include "support/model_repository_server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString hotkeySetting = QStringLiteral("ctrl+alt+d"); // alt+space is the window manager's
const QString hotkeyKeys = QStringLiteral("ctrl+alt+d");

void run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    QVERIFY2(process.waitForFinished(30000), qPrintable(program + " hangs"));
    QVERIFY2(process.exitCode() == 0, qPrintable(program + ": " + process.readAllStandardError()));
}

QString sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

// A text field in another process: its window id and every change of its text.
class Target {
public:
    QProcess process;
    QByteArray output;

    QString start()
    {
        QObject::connect(&process, &QProcess::readyReadStandardOutput,
                         [this] { output += process.readAllStandardOutput(); });
        process.start(QStringLiteral(PASTE_TARGET), {});
        if (!QTest::qWaitFor([this] { return output.contains("WINDOW:"); }, 10000))
            return {};
        const int start = output.indexOf("WINDOW:") + 7;
        return QString::fromLatin1(output.mid(start, output.indexOf('\n', start) - start));
    }
    bool has(const QByteArray &line) const { return output.split('\n').contains(line); }
    bool hasText() const { return output.contains("TEXT:"); }
    ~Target()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(5000))
            process.kill();
    }
};

// The application under test with its own home folder.
class Application {
public:
    QTemporaryDir home;
    QString repositoryFolder = home.filePath(QStringLiteral("repository"));
    std::unique_ptr<ModelRepositoryServer> repository;
    QProcess process;

    QString dataFolder() const { return home.filePath(QStringLiteral(".local/share")); }
    QString logFile() const { return dataFolder() + QStringLiteral("/Quillet/logs/quillet.log"); }
    QString log() const
    {
        QFile file(logFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    bool logged(const QString &text) const { return log().contains(text); }

    bool start(const QString &model)
    {
        QDir().mkpath(repositoryFolder);
        const QString source = qEnvironmentVariable("QUILLET_TEST_MODELS") + QLatin1Char('/') + model;
        if (!QFile::copy(source, repositoryFolder + QStringLiteral("/ggml-base.bin")))
            return false;
        const QJsonObject row{{"id", "base"},
                              {"fileName", "ggml-base.bin"},
                              {"sizeBytes", QFileInfo(source).size()},
                              {"sha256", sha256Of(source)},
                              {"description", "Generated test model"}};
        QFile catalog(home.filePath(QStringLiteral("catalog.json")));
        if (!catalog.open(QIODevice::WriteOnly))
            return false;
        catalog.write(QJsonDocument(QJsonObject{{"models", QJsonArray{row}}}).toJson());
        catalog.close();

        QSettings settings(home.filePath(QStringLiteral(".config/Quillet/Quillet.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("app_settings"),
                          QString::fromUtf8(QJsonDocument(QJsonObject{{"hotkey", hotkeySetting}}).toJson(
                              QJsonDocument::Compact)));
        settings.sync();

        repository = std::make_unique<ModelRepositoryServer>(repositoryFolder);
        if (!repository->listen())
            return false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataFolder());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
        environment.insert(QStringLiteral("QUILLET_MODEL_REPOSITORY"), repository->baseUrl());
        environment.insert(QStringLiteral("QUILLET_MODEL_CATALOG"), catalog.fileName());
        environment.insert(QStringLiteral("QUILLET_LOG_LEVEL"), QStringLiteral("debug"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(QStringLiteral(QUILLET_BINARY), {});
        return process.waitForStarted(10000);
    }
    ~Application()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(10000))
            process.kill();
        process.waitForFinished(5000);
    }
    QStringList files(const QString &folder, const QString &pattern) const
    {
        return QDir(home.filePath(folder)).entryList({pattern}, QDir::Files);
    }
    // The tray's status words in the order the host took them.
    QStringList trayStatuses() const
    {
        QStringList words;
        static const QRegularExpression line(QStringLiteral("Menu bar status updated to: (\\w+)"));
        auto matches = line.globalMatch(log());
        while (matches.hasNext())
            words.append(matches.next().captured(1));
        return words;
    }
};

} // namespace

class TestDictationEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void dictation_data();
    void dictation();

private:
    QTemporaryDir m_folder;
    QString m_speech;
};

void TestDictationEndToEnd::initTestCase()
{
    m_speech = m_folder.filePath(QStringLiteral("speech.wav"));
    run(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), m_speech, QStringLiteral("Please write this down.")});
}

void TestDictationEndToEnd::dictation_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("text"); // empty: nothing heard
    QTest::newRow("speech becomes text") << "ggml-test-chain.bin" << "hello world";
    QTest::newRow("nothing heard") << "ggml-test-empty.bin" << "";
}

void TestDictationEndToEnd::dictation()
{
    QFETCH(QString, model);
    QFETCH(QString, text);
    Application app;
    QVERIFY(app.start(model));
    // Ready: the model is loaded and the dictation hotkey is ours.
    QVERIFY2(QTest::qWaitFor([&] { return app.logged(QStringLiteral("Menu bar model loaded status updated to: true")); },
                             90000),
             qPrintable(app.log().right(3000)));
    QVERIFY2(QTest::qWaitFor([&] { return app.logged(QStringLiteral("Hotkey registered successfully: ") + hotkeySetting); },
                             30000),
             qPrintable(app.log().right(3000)));

    Target target;
    const QString window = target.start();
    QVERIFY(!window.isEmpty());
    run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    QVERIFY(QTest::qWaitFor([&] { return target.has("FOCUSED"); }, 10000));

    run(QStringLiteral("xdotool"), {QStringLiteral("key"), hotkeyKeys});
    QVERIFY2(QTest::qWaitFor([&] { return app.trayStatuses().contains(QStringLiteral("recording")); }, 20000),
             qPrintable(app.log().right(3000)));
    run(QStringLiteral("paplay"), {QStringLiteral("--device=") + qEnvironmentVariable("QUILLET_TEST_SINK"), m_speech});
    QTest::qWait(300);
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), hotkeyKeys});

    if (!text.isEmpty()) {
        QVERIFY2(QTest::qWaitFor([&] { return target.has("TEXT:" + text.toUtf8()); }, 60000),
                 qPrintable(QString::fromUtf8(target.output) + app.log().right(3000)));
        QCOMPARE(app.files(QStringLiteral("Quillet/Live"), QStringLiteral("recording_*.wav")).size(), 1);
        const QStringList transcripts = app.files(QStringLiteral("Quillet/Transcriptions/Live"), QStringLiteral("*.txt"));
        QCOMPARE(transcripts.size(), 1);
        QFile transcript(app.home.filePath(QStringLiteral("Quillet/Transcriptions/Live/") + transcripts.first()));
        QVERIFY(transcript.open(QIODevice::ReadOnly));
        const QString content = QString::fromUtf8(transcript.readAll());
        QVERIFY2(content.contains(QStringLiteral("Type: Live Recording")), qPrintable(content));
        QVERIFY2(content.trimmed().endsWith(text), qPrintable(content));
    } else {
        QVERIFY2(QTest::qWaitFor([&] { return app.logged(QStringLiteral("Deleted empty recording file: ")); }, 60000),
                 qPrintable(app.log().right(3000)));
        QTest::qWait(500);
        QVERIFY2(!target.hasText(), target.output.constData());
        QCOMPARE(app.files(QStringLiteral("Quillet/Live"), QStringLiteral("*.wav")), QStringList());
        QCOMPARE(app.files(QStringLiteral("Quillet/Transcriptions/Live"), QStringLiteral("*.txt")), QStringList());
    }
    QVERIFY(QTest::qWaitFor([&] { return app.trayStatuses().endsWith(QStringLiteral("idle")); }, 10000));
    const QStringList statuses = app.trayStatuses();
    const qsizetype recording = statuses.indexOf(QStringLiteral("recording"));
    QCOMPARE(statuses.mid(recording, 3), (QStringList{"recording", "processing", "idle"}));
}

QTEST_MAIN(TestDictationEndToEnd)
#include "tst_dictation_end_to_end.moc"
