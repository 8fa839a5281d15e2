// The application itself, end to end, on the harness's X server, window
// manager, tray and sound server: the real binary starts with an empty home
// folder, fetches the generated model from a local repository, registers
// its hotkey; a key press from xdotool starts a dictation, speech played
// into the virtual microphone is recorded, a second press ends it, and the
// text must arrive in another application's focused text field.

#include "support/application_process.h"

#include <QtTest>

#include <csignal>

namespace {

const QString hotkey = QStringLiteral("ctrl+alt+d"); // alt+space belongs to the window manager

} // namespace

class TestDictationEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void dictation_data();
    void dictation();
    void terminationDuringARecognitionKeepsTheRecording_data();
    void terminationDuringARecognitionKeepsTheRecording();

private:
    QTemporaryDir m_folder;
    QString m_speech;
};

void TestDictationEndToEnd::initTestCase()
{
    m_speech = m_folder.filePath(QStringLiteral("speech.wav"));
    QString error;
    QVERIFY2(runProgram(QStringLiteral("espeak-ng"),
                        {QStringLiteral("-w"), m_speech, QStringLiteral("Please write this down.")}, &error),
             qPrintable(error));
}

void TestDictationEndToEnd::dictation_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("text"); // empty: nothing heard
    QTest::newRow("speech becomes text") << "ggml-test-chain.bin"
                                         << "hello world";
    QTest::newRow("nothing heard") << "ggml-test-empty.bin"
                                   << "";
}

void TestDictationEndToEnd::dictation()
{
    QFETCH(QString, model);
    QFETCH(QString, text);
    ApplicationProcess app(QStringLiteral(QUILLET_BINARY), hotkey);
    QVERIFY(app.start(qEnvironmentVariable("QUILLET_TEST_MODELS") + QLatin1Char('/') + model));
    QVERIFY2(app.waitUntilReady(90000), qPrintable(app.log().right(3000)));

    TextTarget target(QStringLiteral(PASTE_TARGET));
    const QString window = target.start();
    QVERIFY(!window.isEmpty());
    QVERIFY(runProgram(QStringLiteral("xdotool"),
                       {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}));
    QVERIFY(QTest::qWaitFor([&] { return target.has("FOCUSED"); }, 10000));

    QVERIFY(runProgram(QStringLiteral("xdotool"), {QStringLiteral("key"), hotkey}));
    QVERIFY2(QTest::qWaitFor([&] { return app.trayStatuses().contains(QStringLiteral("recording")); }, 20000),
             qPrintable(app.log().right(3000)));
    QVERIFY(runProgram(QStringLiteral("paplay"),
                       {QStringLiteral("--device=") + qEnvironmentVariable("QUILLET_TEST_SINK"), m_speech}));
    QTest::qWait(300);
    QVERIFY(runProgram(QStringLiteral("xdotool"), {QStringLiteral("key"), hotkey}));

    if (!text.isEmpty()) {
        QVERIFY2(QTest::qWaitFor([&] { return target.has("TEXT:" + text.toUtf8()); }, 60000),
                 qPrintable(QString::fromUtf8(target.output()) + app.log().right(3000)));
        QCOMPARE(app.files(QStringLiteral("Quillet/Live"), QStringLiteral("recording_*.wav")).size(), 1);
        const QStringList transcripts =
            app.files(QStringLiteral("Quillet/Transcriptions/Live"), QStringLiteral("*.txt"));
        QCOMPARE(transcripts.size(), 1);
        QFile transcript(app.home(QStringLiteral("Quillet/Transcriptions/Live/") + transcripts.first()));
        QVERIFY(transcript.open(QIODevice::ReadOnly));
        const QString content = QString::fromUtf8(transcript.readAll());
        QVERIFY2(content.contains(QStringLiteral("Type: Live Recording")), qPrintable(content));
        QVERIFY2(content.trimmed().endsWith(text), qPrintable(content));
    } else {
        QVERIFY2(QTest::qWaitFor([&] { return app.logged(QStringLiteral("Deleted empty recording file: ")); },
                                 60000),
                 qPrintable(app.log().right(3000)));
        QTest::qWait(500);
        QCOMPARE(target.textChanges(), 0);
        QCOMPARE(app.files(QStringLiteral("Quillet/Live"), QStringLiteral("*.wav")), QStringList());
        QCOMPARE(app.files(QStringLiteral("Quillet/Transcriptions/Live"), QStringLiteral("*.txt")),
                 QStringList());
    }
    QVERIFY(QTest::qWaitFor([&] { return app.trayStatuses().endsWith(QStringLiteral("idle")); }, 10000));
    const QStringList statuses = app.trayStatuses();
    QCOMPARE(statuses.mid(statuses.indexOf(QStringLiteral("recording")), 3),
             (QStringList{"recording", "processing", "idle"}));
}

void TestDictationEndToEnd::terminationDuringARecognitionKeepsTheRecording_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("logout, systemctl --user stop, kill") << int(SIGTERM);
    QTest::newRow("Ctrl+C in a terminal") << int(SIGINT);
}

// A recognition with the real-sized model takes seconds; a termination
// signal must not wait for it, nor lose the dictation.
void TestDictationEndToEnd::terminationDuringARecognitionKeepsTheRecording()
{
    QFETCH(int, signal);
    ApplicationProcess app(QStringLiteral(QUILLET_BINARY), hotkey);
    QVERIFY(
        app.start(qEnvironmentVariable("QUILLET_TEST_MODELS") + QStringLiteral("/ggml-test-base-dims.bin")));
    QVERIFY2(app.waitUntilReady(120000), qPrintable(app.log().right(3000)));

    QVERIFY(runProgram(QStringLiteral("xdotool"), {QStringLiteral("key"), hotkey}));
    QVERIFY2(QTest::qWaitFor([&] { return app.trayStatuses().contains(QStringLiteral("recording")); }, 20000),
             qPrintable(app.log().right(3000)));
    QVERIFY(runProgram(QStringLiteral("paplay"),
                       {QStringLiteral("--device=") + qEnvironmentVariable("QUILLET_TEST_SINK"), m_speech}));
    QVERIFY(runProgram(QStringLiteral("xdotool"), {QStringLiteral("key"), hotkey}));
    QVERIFY2(QTest::qWaitFor([&] { return app.logged(QStringLiteral("Transcription attempt 1/")); }, 20000),
             qPrintable(app.log().right(3000)));

    const int exitCode = app.signalAndWait(signal, 2000);
    QVERIFY2(exitCode == 0,
             qPrintable(QStringLiteral("exit code %1\n").arg(exitCode) + app.log().right(3000)));
    QCOMPARE(app.files(QStringLiteral("Quillet/Live"), QStringLiteral("recording_*.wav")).size(), 1);
    QCOMPARE(app.files(QStringLiteral("Quillet/Transcriptions/Live"), QStringLiteral("*.txt")),
             QStringList());
}

QTEST_MAIN(TestDictationEndToEnd)
#include "tst_dictation_end_to_end.moc"
