// The running application driven from outside, as a desktop shortcut would:
// `quillet toggle`, `quillet status` and the rest reach it over the session
// bus the harness gives each test; a second plain start shows the first
// instance's window and leaves; with no instance the verbs say so.

#include "support/application_process.h"
#include "support/file_fixtures.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <QtTest>

#include <csignal>

namespace {

const QString hotkey = QStringLiteral("ctrl+alt+d");

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the binary with `arguments` (and `home` as its home folder, when
// given) to its end.
Run runQuillet(const QStringList &arguments, const QString &home = QString(), int timeoutMs = 30000)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (!home.isEmpty()) {
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    }
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUILLET_BINARY), arguments);
    Run run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString status()
{
    return runQuillet({QStringLiteral("status")}).out.trimmed();
}

// Milliseconds of loud audio in 16 kHz PCM16: 10 ms windows peaking above
// an eighth of full scale.
int loudMs(const QByteArray &pcm)
{
    int loud = 0;
    for (qsizetype start = 0; start + 320 <= pcm.size(); start += 320) {
        int peak = 0;
        for (qsizetype i = start; i < start + 320; i += 2)
            peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(pcm.constData() + i))));
        if (peak > 4000)
            loud += 10;
    }
    return loud;
}

bool play(const QString &file)
{
    return runProgram(QStringLiteral("paplay"),
                      {QStringLiteral("--device=") + qEnvironmentVariable("QUILLET_TEST_SINK"), file});
}

// The application started with the model that always hears "hello world", ready to dictate.
bool startReady(ApplicationProcess &app)
{
    return app.start(qEnvironmentVariable("QUILLET_TEST_MODELS") + QStringLiteral("/ggml-test-chain.bin")) &&
           app.waitUntilReady(90000);
}

// The text field started and in front, with the keyboard focus.
bool startFocused(TextTarget &target)
{
    const QString window = target.start();
    return !window.isEmpty() &&
           runProgram(QStringLiteral("xdotool"),
                      {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}) &&
           QTest::qWaitFor([&] { return target.has("FOCUSED"); }, 10000);
}

} // namespace

// Records every StateChanged the running instance sends.
class StateSignals : public QObject {
    Q_OBJECT

public:
    bool listen()
    {
        return QDBusConnection::sessionBus().connect(
            QStringLiteral("io.github.quillet.Quillet"), QStringLiteral("/io/github/quillet/Quillet"),
            QStringLiteral("io.github.quillet.Quillet"), QStringLiteral("StateChanged"), this,
            SLOT(onStateChanged(QString)));
    }
    QStringList received;

public slots:
    void onStateChanged(const QString &status) { received << status; }
};

class TestControlEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void verbsWithNoInstance_data();
    void verbsWithNoInstance();
    void toggleTwiceDictates();
    void cancelDiscardsTheDictation();
    void secondStartShowsTheRunningWindow();
    void holdToTalkRecordsWhileTheKeyIsDown();
    void aTapInHoldToTalkStillEndsItsDictation();
    void quitRightAfterTheStopLosesNoWords();
    void unfinishedDictationIsTranscribedAtTheNextStart();

private:
    QTemporaryDir m_folder;
    QString m_speech;
};

void TestControlEndToEnd::initTestCase()
{
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    m_speech = m_folder.filePath(QStringLiteral("speech.wav"));
    QString error;
    QVERIFY2(runProgram(QStringLiteral("espeak-ng"),
                        {QStringLiteral("-w"), m_speech, QStringLiteral("Please write this down.")}, &error),
             qPrintable(error));
}

void TestControlEndToEnd::verbsWithNoInstance_data()
{
    QTest::addColumn<QString>("verb");
    for (const char *verb : {"toggle", "start", "stop", "cancel", "status"})
        QTest::newRow(verb) << QString::fromLatin1(verb);
}

void TestControlEndToEnd::verbsWithNoInstance()
{
    QFETCH(QString, verb);
    const Run run = runQuillet({verb});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err.trimmed(), QStringLiteral("Quillet is not running"));
    QCOMPARE(run.out, QString());
}

void TestControlEndToEnd::toggleTwiceDictates()
{
    ApplicationProcess app(QStringLiteral(QUILLET_BINARY), hotkey);
    QVERIFY2(startReady(app), qPrintable(app.log().right(3000)));
    StateSignals states;
    QVERIFY(states.listen());

    TextTarget target(QStringLiteral(PASTE_TARGET));
    QVERIFY(startFocused(target));

    QCOMPARE(status(), QStringLiteral("idle"));
    Run toggled = runQuillet({QStringLiteral("toggle")});
    QCOMPARE(toggled.exitCode, 0);
    QVERIFY2(QTest::qWaitFor([&] { return status() == QLatin1String("recording"); }, 20000),
             qPrintable(app.log().right(3000)));
    QVERIFY(play(m_speech));
    QTest::qWait(300);
    toggled = runQuillet({QStringLiteral("toggle")});
    QCOMPARE(toggled.exitCode, 0);

    // The pasted text ends with the space that keeps the next dictation apart.
    QVERIFY2(QTest::qWaitFor([&] { return target.has("TEXT:hello world "); }, 60000),
             qPrintable(QString::fromUtf8(target.output()) + app.log().right(3000)));
    QVERIFY(QTest::qWaitFor([&] { return status() == QLatin1String("idle"); }, 10000));
    QVERIFY(QTest::qWaitFor([&] { return states.received.endsWith(QStringLiteral("idle")); }, 5000));
    QCOMPARE(states.received, (QStringList{"recording", "processing", "idle"}));
    QCOMPARE(app.files(QStringLiteral("Quillet/Transcriptions/Live"), QStringLiteral("*.txt")).size(), 1);
}

void TestControlEndToEnd::cancelDiscardsTheDictation()
{
    ApplicationProcess app(QStringLiteral(QUILLET_BINARY), hotkey);
    QVERIFY2(startReady(app), qPrintable(app.log().right(3000)));

    // Stop and cancel with nothing running change nothing.
    QCOMPARE(runQuillet({QStringLiteral("stop")}).exitCode, 0);
    QCOMPARE(runQuillet({QStringLiteral("cancel")}).exitCode, 0);
    QCOMPARE(status(), QStringLiteral("idle"));

    QCOMPARE(runQuillet({QStringLiteral("start")}).exitCode, 0);
    QVERIFY2(QTest::qWaitFor([&] { return status() == QLatin1String("recording"); }, 20000),
             qPrintable(app.log().right(3000)));
    // A second start does not start another.
    QCOMPARE(runQuillet({QStringLiteral("start")}).exitCode, 0);
    QVERIFY(play(m_speech));
    QCOMPARE(runQuillet({QStringLiteral("cancel")}).exitCode, 0);
    QVERIFY2(QTest::qWaitFor([&] { return app.logged(QStringLiteral("Dictation cancelled")); }, 20000),
             qPrintable(app.log().right(3000)));
    QCOMPARE(status(), QStringLiteral("idle"));
    QCOMPARE(app.files(QStringLiteral("Quillet/Live"), QStringLiteral("*.wav")), QStringList());
    QCOMPARE(app.files(QStringLiteral("Quillet/Transcriptions/Live"), QStringLiteral("*.txt")),
             QStringList());
    QVERIFY(!app.logged(QStringLiteral("Transcription attempt")));
}

void TestControlEndToEnd::secondStartShowsTheRunningWindow()
{
    ApplicationProcess app(QStringLiteral(QUILLET_BINARY), hotkey);
    QVERIFY2(startReady(app), qPrintable(app.log().right(3000)));
    QString window;
    QVERIFY(QTest::qWaitFor([&] { return !(window = app.visibleMainWindow()).isEmpty(); }, 10000));

    // Closed to the tray, as a user does (the window manager's Alt+F4).
    QVERIFY(runProgram(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                                   window, QStringLiteral("key"), QStringLiteral("alt+F4")}));
    QVERIFY2(QTest::qWaitFor([&] { return app.visibleMainWindow().isEmpty(); }, 10000),
             qPrintable(app.log().right(3000)));

    QTemporaryDir otherHome;
    const Run second = runQuillet({}, otherHome.path());
    QCOMPARE(second.exitCode, 0);
    QVERIFY2(QTest::qWaitFor([&] { return !app.visibleMainWindow().isEmpty(); }, 10000),
             qPrintable(app.log().right(3000)));
    QVERIFY(app.logged(QStringLiteral("Control call: Activate")));
    // The first instance runs on, still the one answering.
    QCOMPARE(status(), QStringLiteral("idle"));
}

// Hold-to-talk: the key held down records, from the press on (a tone that
// begins just after the press is in the recording), and its release ends
// the one dictation.
void TestControlEndToEnd::holdToTalkRecordsWhileTheKeyIsDown()
{
    const QString tone = m_folder.filePath(QStringLiteral("tone.wav"));
    QFile toneFile(tone);
    QVERIFY(toneFile.open(QIODevice::WriteOnly));
    toneFile.write(toneWavBytes(400));
    toneFile.close();

    ApplicationProcess app(QStringLiteral(QUILLET_BINARY), hotkey, {{"hotkeyMode", "hold"}});
    QVERIFY2(startReady(app), qPrintable(app.log().right(3000)));
    TextTarget target(QStringLiteral(PASTE_TARGET));
    QVERIFY(startFocused(target));

    QVERIFY(runProgram(QStringLiteral("xdotool"), {QStringLiteral("keydown"), hotkey}));
    QTest::qWait(50);
    QVERIFY(play(tone));
    QVERIFY(play(m_speech));
    QVERIFY2(app.trayStatuses().endsWith(QStringLiteral("recording")), qPrintable(app.log().right(3000)));
    QVERIFY(runProgram(QStringLiteral("xdotool"), {QStringLiteral("keyup"), hotkey}));

    QVERIFY2(QTest::qWaitFor([&] { return target.has("TEXT:hello world "); }, 60000),
             qPrintable(QString::fromUtf8(target.output()) + app.log().right(3000)));
    QVERIFY(QTest::qWaitFor([&] { return app.trayStatuses().endsWith(QStringLiteral("idle")); }, 10000));
    QTest::qWait(500);
    QCOMPARE(target.textChanges(), 1);
    QCOMPARE(app.trayStatuses().count(QStringLiteral("recording")), 1);
    const QStringList recordings =
        app.files(QStringLiteral("Quillet/Live"), QStringLiteral("recording_*.wav"));
    QCOMPARE(recordings.size(), 1);
    QFile recording(app.home(QStringLiteral("Quillet/Live/") + recordings.first()));
    QVERIFY(recording.open(QIODevice::ReadOnly));
    const int tone400 = loudMs(recording.readAll().mid(44));
    QVERIFY2(tone400 >= 380, qPrintable(QStringLiteral("%1 ms of the tone").arg(tone400)));
}

// Released at once (often before the recording could start: the controller
// test covers that order exactly): one short dictation that ends; it never
// stays on. It heard nothing, so it keeps no recording.
void TestControlEndToEnd::aTapInHoldToTalkStillEndsItsDictation()
{
    ApplicationProcess app(QStringLiteral(QUILLET_BINARY), hotkey, {{"hotkeyMode", "hold"}});
    QVERIFY2(startReady(app), qPrintable(app.log().right(3000)));

    QVERIFY(runProgram(QStringLiteral("xdotool"),
                       {QStringLiteral("keydown"), hotkey, QStringLiteral("keyup"), hotkey}));
    QVERIFY2(QTest::qWaitFor([&] { return app.trayStatuses().contains(QStringLiteral("recording")); }, 20000),
             qPrintable(app.log().right(3000)));
    QVERIFY2(QTest::qWaitFor([&] { return app.trayStatuses().endsWith(QStringLiteral("idle")); }, 60000),
             qPrintable(app.log().right(3000)));
    QVERIFY(QTest::qWaitFor([&] { return status() == QLatin1String("idle"); }, 60000));
    QCOMPARE(app.trayStatuses().count(QStringLiteral("recording")), 1);
    QVERIFY(app.logged(QStringLiteral("Created recording file: ")));
    QVERIFY2(app.logged(QStringLiteral("No sound above the noise floor")), qPrintable(app.log().right(3000)));
    QCOMPARE(app.files(QStringLiteral("Quillet/Live"), QStringLiteral("recording_*.wav")).size(), 0);
    QVERIFY(!app.logged(QStringLiteral("Audio too short")));
}

// SIGTERM (a logout) just after the stop, while the text is being made:
// the text lands before the process ends, or the dictation is listed for
// the next start; it is never lost.
void TestControlEndToEnd::quitRightAfterTheStopLosesNoWords()
{
    ApplicationProcess app(QStringLiteral(QUILLET_BINARY), hotkey);
    QVERIFY2(startReady(app), qPrintable(app.log().right(3000)));
    QCOMPARE(runQuillet({QStringLiteral("toggle")}).exitCode, 0);
    QVERIFY2(QTest::qWaitFor([&] { return status() == QLatin1String("recording"); }, 20000),
             qPrintable(app.log().right(3000)));
    QVERIFY(play(m_speech));
    QCOMPARE(runQuillet({QStringLiteral("toggle")}).exitCode, 0);
    QCOMPARE(app.signalAndWait(SIGTERM, 30000), 0);

    const QStringList recordings = app.files(QStringLiteral("Quillet/Live"), QStringLiteral("*.wav"));
    QCOMPARE(recordings.size(), 1);
    const QStringList transcripts =
        app.files(QStringLiteral("Quillet/Transcriptions/Live"), QStringLiteral("*.txt"));
    QFile list(app.home(QStringLiteral("Quillet/.pending-dictations")));
    const QString listed = list.open(QIODevice::ReadOnly) ? QString::fromUtf8(list.readAll()) : QString();
    QVERIFY2(transcripts.size() == 1 || listed.contains(recordings.first()),
             qPrintable(app.log().right(3000)));
    if (transcripts.size() == 1)
        QVERIFY2(listed.isEmpty(), qPrintable(listed)); // landed: nothing left for the next start
}

// A dictation that a quit, a logout or a crash left without its text is
// transcribed at the next start, filed under its own recording, and said so.
void TestControlEndToEnd::unfinishedDictationIsTranscribedAtTheNextStart()
{
    ApplicationProcess app(QStringLiteral(QUILLET_BINARY), hotkey);
    const QString name = QStringLiteral("recording_2026-12-17T10-00-00.000.wav");
    QVERIFY(QDir().mkpath(app.home(QStringLiteral("Quillet/Live"))));
    const QString recording = app.home(QStringLiteral("Quillet/Live/") + name);
    QVERIFY(QFile::copy(m_speech, recording));
    const QString listPath = app.home(QStringLiteral("Quillet/.pending-dictations"));
    QFile list(listPath);
    QVERIFY(list.open(QIODevice::WriteOnly));
    // The second was deleted meanwhile: it is forgotten, not an error.
    list.write(recording.toUtf8() + '\n' + app.home(QStringLiteral("Quillet/Live/gone.wav")).toUtf8() + '\n');
    list.close();

    QVERIFY2(startReady(app), qPrintable(app.log().right(3000)));
    const QString folder = QStringLiteral("Quillet/Transcriptions/Live");
    QVERIFY2(QTest::qWaitFor([&] { return app.files(folder, QStringLiteral("*.txt")).size() == 1; }, 60000),
             qPrintable(app.log().right(3000)));
    QFile transcript(
        app.home(folder + QLatin1Char('/') + app.files(folder, QStringLiteral("*.txt")).first()));
    QVERIFY(transcript.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(transcript.readAll());
    QVERIFY2(text.contains(QStringLiteral("hello world")), qPrintable(text));
    QVERIFY2(text.contains(name), qPrintable(text));
    QVERIFY(QTest::qWaitFor([&] { return !QFile::exists(listPath); }, 10000));
    QVERIFY(app.logged(QStringLiteral("Transcribing 1 dictation(s) left unfinished at the last quit")));
    QVERIFY(QFile::exists(recording));
}

QTEST_MAIN(TestControlEndToEnd)
#include "tst_control_end_to_end.moc"
