// The application itself, end to end, on the harness's X server, window
// manager, tray and sound server: the real binary starts with an empty home
// folder, fetches the generated model from a local repository, registers
// its hotkey; a key press from xdotool starts a dictation, speech played
// into the virtual microphone is recorded, a second press ends it, and the
// text must arrive in another application's focused text field, and what
// another application had on the clipboard (an image and rich text) is
// there again afterwards.

#include "support/application_process.h"
#include "support/x11_clipboard.h"

#include <QSettings>
#include <QtTest>

#include <csignal>

namespace {

const QString hotkey = QStringLiteral("ctrl+alt+d"); // alt+space belongs to the window manager

// The ids of the visible windows whose whole title is `title` (letters,
// spaces and colons: nothing a pattern would read otherwise).
QStringList visibleWindows(const QString &title)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                  QLatin1Char('^') + title + QLatin1Char('$')});
    if (!search.waitForFinished(10000))
        return {};
    return QString::fromLatin1(search.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString artifact(const QString &name)
{
    const QString folder = qEnvironmentVariable("QUILLET_TEST_ARTIFACTS", QDir::tempPath());
    QDir().mkpath(folder);
    return QDir(folder).filePath(name);
}

} // namespace

class TestDictationEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void dictation_data();
    void dictation();
    void terminationDuringARecognitionKeepsTheRecording_data();
    void terminationDuringARecognitionKeepsTheRecording();
    void firstRunWhereTheWindowManagerKeepsAltSpace();
    void consecutiveDictationsAreSeparated();
    void indicatorStaysUntilTheTextLands_data();
    void indicatorStaysUntilTheTextLands();

private:
    // Presses `keys` in the focused text field of `target`, speaks, presses
    // again: true when the field then holds `text`.
    bool dictateInto(ApplicationProcess &app, TextTarget &target, const QString &keys,
                     const QByteArray &text);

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
    ClipboardOwner owner(QStringLiteral(CLIPBOARD_OWNER));
    QVERIFY(owner.waitUntilOwned());
    const QByteArray image = readX11Clipboard(QStringLiteral("image/png"));
    const QByteArray html = readX11Clipboard(QStringLiteral("text/html"));
    QVERIFY(!image.isEmpty() && !html.isEmpty());

    QVERIFY(runProgram(QStringLiteral("xdotool"), {QStringLiteral("key"), hotkey}));
    QVERIFY2(QTest::qWaitFor([&] { return app.trayStatuses().contains(QStringLiteral("recording")); }, 20000),
             qPrintable(app.log().right(3000)));
    QVERIFY(runProgram(QStringLiteral("paplay"),
                       {QStringLiteral("--device=") + qEnvironmentVariable("QUILLET_TEST_SINK"), m_speech}));
    QTest::qWait(300);
    QVERIFY(runProgram(QStringLiteral("xdotool"), {QStringLiteral("key"), hotkey}));

    if (!text.isEmpty()) {
        // With the space that keeps the next dictation apart.
        QVERIFY2(QTest::qWaitFor([&] { return target.has("TEXT:" + text.toUtf8() + ' '); }, 60000),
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
        // The clipboard is what it was before the dictation.
        QVERIFY(
            QTest::qWaitFor([&] { return readX11Clipboard(QStringLiteral("image/png")) == image; }, 5000));
        QCOMPARE(readX11Clipboard(QStringLiteral("text/html")), html);
        QVERIFY(!x11ClipboardTargets().contains("x-kde-passwordManagerHint"));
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
// signal waits a few seconds for it, no longer, and loses no words: the
// text has landed, or the dictation is listed for the next start.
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

    // The process ends by itself at its quit deadline, whatever the recogniser does.
    const int exitCode = app.signalAndWait(signal, 20000);
    QVERIFY2(exitCode == 0,
             qPrintable(QStringLiteral("exit code %1\n").arg(exitCode) + app.log().right(3000)));
    const QStringList recordings =
        app.files(QStringLiteral("Quillet/Live"), QStringLiteral("recording_*.wav"));
    QCOMPARE(recordings.size(), 1);
    const int transcripts =
        int(app.files(QStringLiteral("Quillet/Transcriptions/Live"), QStringLiteral("*.txt")).size());
    QFile list(app.home(QStringLiteral("Quillet/.pending-dictations")));
    const QString listed = list.open(QIODevice::ReadOnly) ? QString::fromUtf8(list.readAll()) : QString();
    QVERIFY2((transcripts == 1 && listed.isEmpty()) ||
                 (transcripts == 0 && listed.contains(recordings.first())),
             qPrintable(QStringLiteral("%1 transcripts, listed: %2\n").arg(transcripts).arg(listed) +
                        app.log().right(3000)));
}

bool TestDictationEndToEnd::dictateInto(ApplicationProcess &app, TextTarget &target, const QString &keys,
                                        const QByteArray &text)
{
    const int before = int(app.trayStatuses().count(QStringLiteral("recording")));
    if (!runProgram(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}))
        return false;
    if (!QTest::qWaitFor([&] { return app.trayStatuses().count(QStringLiteral("recording")) > before; },
                         20000))
        return false;
    if (!runProgram(QStringLiteral("paplay"),
                    {QStringLiteral("--device=") + qEnvironmentVariable("QUILLET_TEST_SINK"), m_speech}))
        return false;
    QTest::qWait(300);
    if (!runProgram(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}))
        return false;
    return QTest::qWaitFor([&] { return target.has("TEXT:" + text); }, 60000);
}

// Openbox, like most window managers, keeps Alt+Space for its window menu. A
// user who never chose a hotkey gets the first alternative that registers,
// kept for the next start, and it dictates.
void TestDictationEndToEnd::firstRunWhereTheWindowManagerKeepsAltSpace()
{
    const QString fallback = QStringLiteral("ctrl+option+space");
    ApplicationProcess app(QStringLiteral(QUILLET_BINARY), QStringLiteral("option+space"));
    QVERIFY(app.start(qEnvironmentVariable("QUILLET_TEST_MODELS") + QStringLiteral("/ggml-test-chain.bin")));
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     return app.logged(QStringLiteral("Menu bar model loaded status updated to: true")) &&
                            app.logged(QStringLiteral("Menu bar hotkey updated to: ") + fallback);
                 },
                 90000),
             qPrintable(app.log().right(3000)));
    QVERIFY(app.logged(QStringLiteral("Hotkey option+space not registered: ")));
    QVERIFY(app.logged(QStringLiteral("Hotkey registered successfully: ") + fallback));
    QSettings stored(app.home(QStringLiteral(".config/Quillet/Quillet.ini")), QSettings::IniFormat);
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     stored.sync();
                     return stored.value(QStringLiteral("app_settings")).toString().contains(fallback);
                 },
                 5000),
             qPrintable(stored.value(QStringLiteral("app_settings")).toString()));

    TextTarget target(QStringLiteral(PASTE_TARGET));
    const QString window = target.start();
    QVERIFY(!window.isEmpty());
    QVERIFY(runProgram(QStringLiteral("xdotool"),
                       {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}));
    QVERIFY(QTest::qWaitFor([&] { return target.has("FOCUSED"); }, 10000));
    QVERIFY2(dictateInto(app, target, QStringLiteral("ctrl+alt+space"), "hello world "),
             qPrintable(QString::fromUtf8(target.output()) + app.log().right(3000)));
}

// Two dictations into one field read as two, not glued together; the saved
// transcripts keep the text as it was recognised.
void TestDictationEndToEnd::consecutiveDictationsAreSeparated()
{
    ApplicationProcess app(QStringLiteral(QUILLET_BINARY), hotkey);
    QVERIFY(app.start(qEnvironmentVariable("QUILLET_TEST_MODELS") + QStringLiteral("/ggml-test-chain.bin")));
    QVERIFY2(app.waitUntilReady(90000), qPrintable(app.log().right(3000)));
    TextTarget target(QStringLiteral(PASTE_TARGET));
    const QString window = target.start();
    QVERIFY(!window.isEmpty());
    QVERIFY(runProgram(QStringLiteral("xdotool"),
                       {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}));
    QVERIFY(QTest::qWaitFor([&] { return target.has("FOCUSED"); }, 10000));

    QVERIFY2(dictateInto(app, target, hotkey, "hello world "),
             qPrintable(QString::fromUtf8(target.output()) + app.log().right(3000)));
    QVERIFY(QTest::qWaitFor([&] { return app.trayStatuses().endsWith(QStringLiteral("idle")); }, 10000));
    QVERIFY2(dictateInto(app, target, hotkey, "hello world hello world "),
             qPrintable(QString::fromUtf8(target.output()) + app.log().right(3000)));

    const QStringList transcripts =
        app.files(QStringLiteral("Quillet/Transcriptions/Live"), QStringLiteral("*.txt"));
    QCOMPARE(transcripts.size(), 2);
    for (const QString &name : transcripts) {
        QFile transcript(app.home(QStringLiteral("Quillet/Transcriptions/Live/") + name));
        QVERIFY(transcript.open(QIODevice::ReadOnly));
        const QString content = QString::fromUtf8(transcript.readAll());
        const QString last = content.split(QLatin1Char('\n'), Qt::SkipEmptyParts).last();
        QCOMPARE(last, QStringLiteral("hello world")); // no space of the paste's
    }
}

void TestDictationEndToEnd::indicatorStaysUntilTheTextLands_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("text");  // empty: nothing heard
    QTest::addColumn<QString>("panel"); // the indicator's title after the stop
    // A recogniser of the real base model's size: seconds to watch it work.
    QTest::newRow("speech") << "ggml-test-base-dims.bin"
                            << "hello world"
                            << "Quillet transcribing";
    QTest::newRow("nothing heard") << "ggml-test-empty.bin"
                                   << ""
                                   << "Quillet: No speech detected";
}

// With the main window out of sight, the floating indicator carries the
// dictation from the first press until the text has landed in the other
// application, or tells that nothing was heard.
void TestDictationEndToEnd::indicatorStaysUntilTheTextLands()
{
    QFETCH(QString, model);
    QFETCH(QString, text);
    QFETCH(QString, panel);
    ApplicationProcess app(QStringLiteral(QUILLET_BINARY), hotkey);
    QVERIFY(app.start(qEnvironmentVariable("QUILLET_TEST_MODELS") + QLatin1Char('/') + model));
    QVERIFY2(app.waitUntilReady(120000), qPrintable(app.log().right(3000)));
    const QStringList mainWindows = visibleWindows(QStringLiteral("Quillet"));
    QCOMPARE(mainWindows.size(), 1);
    QVERIFY(runProgram(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), mainWindows.first()}));
    QTRY_VERIFY_WITH_TIMEOUT(visibleWindows(QStringLiteral("Quillet")).isEmpty(), 10000);

    TextTarget target(QStringLiteral(PASTE_TARGET));
    const QString window = target.start();
    QVERIFY(!window.isEmpty());
    QVERIFY(runProgram(QStringLiteral("xdotool"),
                       {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}));
    QVERIFY(QTest::qWaitFor([&] { return target.has("FOCUSED"); }, 10000));

    QVERIFY(runProgram(QStringLiteral("xdotool"), {QStringLiteral("key"), hotkey}));
    QVERIFY2(QTest::qWaitFor([&] { return app.trayStatuses().contains(QStringLiteral("recording")); }, 20000),
             qPrintable(app.log().right(3000)));
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(QStringLiteral("Quillet recording")).size(), 1, 10000);
    QVERIFY(runProgram(QStringLiteral("paplay"),
                       {QStringLiteral("--device=") + qEnvironmentVariable("QUILLET_TEST_SINK"), m_speech}));
    QTest::qWait(300);
    QVERIFY(runProgram(QStringLiteral("xdotool"), {QStringLiteral("key"), hotkey}));

    QVERIFY2(QTest::qWaitFor([&] { return visibleWindows(panel).size() == 1; }, 20000),
             qPrintable(app.log().right(3000)));
    const QString shot = artifact(QStringLiteral("e2e_indicator_%1.png")
                                      .arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_')));
    QVERIFY(runProgram(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), shot}));
    if (!text.isEmpty()) {
        QVERIFY2(QTest::qWaitFor([&] { return target.has("TEXT:" + text.toUtf8() + ' '); }, 60000),
                 qPrintable(QString::fromUtf8(target.output()) + app.log().right(3000)));
    }
    // Gone once the text is there (or after its short message).
    QTRY_VERIFY_WITH_TIMEOUT(visibleWindows(panel).isEmpty(), 10000);
    QVERIFY(visibleWindows(QStringLiteral("Quillet recording")).isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return app.trayStatuses().endsWith(QStringLiteral("idle")); }, 10000));
    const QStringList statuses = app.trayStatuses();
    QCOMPARE(statuses.mid(statuses.indexOf(QStringLiteral("recording")), 3),
             (QStringList{"recording", "processing", "idle"}));
    // The tray said "Transcribing" until the text had landed.
    const QString log = app.log();
    const qsizetype idle = log.lastIndexOf(QStringLiteral("Menu bar status updated to: idle"));
    const qsizetype landed = log.indexOf(text.isEmpty() ? QStringLiteral("Deleted empty recording file: ")
                                                        : QStringLiteral("Text output completed"));
    QVERIFY2(landed >= 0 && landed < idle, qPrintable(log.right(3000)));
}

QTEST_MAIN(TestDictationEndToEnd)
#include "tst_dictation_end_to_end.moc"
