// File transcription in the real main window under X, with the real host,
// the tray and whisper.cpp on the generated model of base dimensions:
// xdotool clicks the drop zone and types a path into the file dialog; the
// progress row goes through the chunks of a two-minute espeak-ng file and
// its stop button ends the run; a 44.1 kHz stereo MP3 chosen from the
// tray's "Transcribe File" is transcribed and saved; a broken file leaves
// its error on the banner until it is dismissed. Screenshots of the drop
// zone's looks, light and dark, go to the test artifacts.

#include "app/app_entry.h"
#include "features/settings/providers/settings_providers.h"
#include "features/upload/providers/upload_providers.h"
#include "host/linux/linux_host.h"
#include "host/linux/tray_menu.h"
#include "platform/channels/channel_messenger.h"
#include "support/await_task.h"
#include "support/main_window_start.h"
#include "support/model_catalog_file.h"

#include <QMenu>
#include <QProcess>
#include <QQuickItem>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Builds the screenshot path inside an "upload" folder under QUILLET_TEST_ARTIFACTS, or under the
// system temp folder when that variable is unset, creating the folder on the way; if it cannot be
// made, the later save fails and shoot's QVERIFY reports it.
QString artifactPath(const QString &name)
{
    const QString folder =
        qEnvironmentVariable("QUILLET_TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/upload");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

// Runs a program to the end, waiting at most two minutes; a program that cannot start, times out,
// crashes or exits non-zero gives false and logs its stderr, so callers wrap it in QVERIFY.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning() << program << arguments << process.readAllStandardError();
        return false;
    }
    return true;
}

// Searches every QObject below the window by objectName and returns the first QQuickItem found, or
// null.
QQuickItem *item(QQuickWindow *window, const char *name)
{
    return window->findChild<QQuickItem *>(QLatin1String(name));
}

// An item that is not found gives an empty string, so a comparison fails instead of dereferencing
// null.
QString textOf(QQuickWindow *window, const char *name)
{
    QQuickItem *found = item(window, name);
    return found ? found->property("text").toString() : QString();
}

// Grabs the whole window and reads one pixel; the item-local point is mapped to scene coordinates
// and scaled by the device pixel ratio because the grabbed image is in device pixels, e.g. scene
// point (20, 40) at ratio 2 is pixel (40, 80).
QColor colourAt(QQuickWindow *window, QQuickItem *target, QPointF local)
{
    const QImage shot = window->grabWindow();
    return shot.pixelColor((target->mapToScene(local) * window->devicePixelRatio()).toPoint());
}

} // namespace

// Every text a label shows, in order; one action runs (just after) the first
// time a given text appears.
class TextLog : public QObject {
    Q_OBJECT

public:
    // Only changes are recorded, not the text the label already shows; the label must emit
    // textChanged(QString) for the string-based connection to work.
    explicit TextLog(QQuickItem *label)
        : m_label(label)
    {
        connect(label, SIGNAL(textChanged(QString)), this, SLOT(record()));
    }
    // Replaces any earlier condition and action, so at most one action is waiting at a time.
    void when(std::function<bool(const QString &)> matches, std::function<void()> action)
    {
        m_when = std::move(matches);
        m_action = std::move(action);
    }
    bool fired() const { return m_fired; }
    QStringList texts;

private slots:
    // Consecutive repeats of one text are stored once; the action is taken out with std::exchange
    // so it runs a single time, and it is posted with a zero timer so it runs from the event loop
    // after the label's change has finished, not inside its signal.
    void record()
    {
        const QString text = m_label->property("text").toString();
        if (texts.isEmpty() || texts.last() != text)
            texts.append(text);
        if (m_action && m_when(text)) {
            m_fired = true;
            QTimer::singleShot(0, this, std::exchange(m_action, nullptr));
        }
    }

private:
    QQuickItem *m_label;
    std::function<bool(const QString &)> m_when;
    std::function<void()> m_action;
    bool m_fired = false;
};

// All slots share one main window started in initTestCase and run in declaration order, so theme,
// expanded state and files written in the home folder carry over from one slot to the next.
class TestUploadWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void dropZoneLooks_data();
    void dropZoneLooks();
    void realDragAndDropOfAnUnsupportedFile();
    void pickedLongFileShowsItsChunksAndStops();
    void trayCommandTranscribesAnMp3();
    void brokenFileLeavesItsErrorOnTheBanner();

private:
    // Valid only after initTestCase has started the main app.
    Registry &registry() { return m_entry->mainApp()->registry(); }
    HomePageViewModel *page() { return m_entry->mainApp()->homePage(); }
    void setTheme(const QString &mode);
    void clickAt(QQuickItem *target);
    // Types `path` into the open file dialog's location field and presses Enter.
    void chooseInDialog(const QString &path);
    void shoot(const QString &name);

    // Holds the generated audio files; it is removed when the test object is destroyed.
    QTemporaryDir m_folder;
    QString m_longWav;
    QString m_mp3;
    QString m_broken;
    std::unique_ptr<LinuxHost> m_host;
    std::unique_ptr<AppEntry> m_entry;
    QQuickWindow *m_window = nullptr;
};

void TestUploadWindow::initTestCase()
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // Files as a user has them: two minutes of speech as WAV and as a
    // 44.1 kHz stereo MP3, and a WAV that is not one.
    const QString sentence = m_folder.filePath(QStringLiteral("sentence.wav"));
    // espeak-ng writes the spoken sentence as a WAV file that the other files are built from.
    QVERIFY(run(QStringLiteral("espeak-ng"),
                {QStringLiteral("-w"), sentence,
                 QStringLiteral("Quillet turns long recordings into text, one piece after another, on this "
                                "computer and nowhere else.")}));
    m_longWav = m_folder.filePath(QStringLiteral("long talk.wav"));
    // sox resamples to 16 kHz, appends one second of silence, repeats the result 30 more times and
    // keeps the first 120 seconds.
    QVERIFY(run(QStringLiteral("sox"),
                {sentence, QStringLiteral("-r"), QStringLiteral("16000"), m_longWav, QStringLiteral("pad"),
                 QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("repeat"), QStringLiteral("30"),
                 QStringLiteral("trim"), QStringLiteral("0"), QStringLiteral("120")}));
    // Two minutes, streamed from sox to lame.
    m_mp3 = m_folder.filePath(QStringLiteral("interview.mp3"));
    // The paths go in as $0 and $1 so that quoting inside the script copes with spaces; sox writes
    // a 44.1 kHz two-channel WAV to stdout and lame encodes it from stdin.
    QVERIFY(
        run(QStringLiteral("bash"),
            {QStringLiteral("-c"),
             QStringLiteral("sox \"$0\" -r 44100 -c 2 -t wav - pad 0 1 repeat 15 | lame --quiet - \"$1\""),
             sentence, m_mp3}));
    m_broken = m_folder.filePath(QStringLiteral("broken.wav"));
    QFile broken(m_broken);
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // Starts with the RIFF tag and then only filler bytes, so the file looks like a WAV by its
    // first bytes but cannot be read as one.
    broken.write(QByteArray("RIFF") + QByteArray(400, '\x7f'));
    broken.close();

    // The model is installed before the app starts.
    QVERIFY(installChainModelAsBase(m_folder.path()));
    // The host is installed on the messenger before the app entry is created and started.
    m_host = std::make_unique<LinuxHost>();
    m_host->install(ChannelMessenger::instance());
    m_entry = std::make_unique<AppEntry>();
    QString failure;
    // Waits up to two minutes for the window; on failure the reason comes back in failure.
    m_window = startMainWindow(*m_entry, &failure, 120000);
    QVERIFY2(m_window, qPrintable(failure));
    QTRY_VERIFY(page() && item(m_window, "homePage"));
    // The drop zone is only looked for after the page is expanded; the waits below need it visible
    // and the window at least 350 pixels high.
    if (!page()->expanded())
        page()->toggleExpanded();
    QTRY_VERIFY_WITH_TIMEOUT(item(m_window, "audioDropZone") && item(m_window, "audioDropZone")->isVisible(),
                             10000);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->height() >= 350, 5000);
}

// The app entry goes before the host it was started with.
void TestUploadWindow::cleanupTestCase()
{
    m_entry.reset();
    m_host.reset();
}

// Blocks until the settings update completes, then leaves 300 ms for the window to repaint in the
// new theme.
void TestUploadWindow::setTheme(const QString &mode)
{
    awaitTask(registry().read(settingsNotifierProvider.notifier)->updateThemeMode(mode));
    QTest::qWait(300);
}

// Moves the real X pointer to the item's global centre and clicks with button 1, so the click
// travels through the window system instead of being synthesised inside Qt.
void TestUploadWindow::clickAt(QQuickItem *target)
{
    QVERIFY(target);
    const QPoint centre = target->mapToGlobal(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    QVERIFY(run(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                 QStringLiteral("click"), QStringLiteral("1")}));
}

void TestUploadWindow::chooseInDialog(const QString &path)
{
    QObject *dialog = m_window->findChild<QObject *>(QStringLiteral("audioFileDialog"));
    QVERIFY(dialog);
    // The dialog object exists all along; only its visible property tells that the click opened
    // it.
    QTRY_VERIFY_WITH_TIMEOUT(dialog->property("visible").toBool(), 5000);
    QTest::qWait(400); // the dialog's opening transition
    shoot(QStringLiteral("file-dialog.png"));
    // Ctrl+L goes to the focused dialog before the path is typed; the 200 ms pause lets it take
    // effect.
    QVERIFY(run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+l")}));
    QTest::qWait(200);
    // Types each character 10 ms apart.
    QVERIFY(run(QStringLiteral("xdotool"),
                {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), path}));
    QVERIFY(run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}));
    // The dialog closing shows the typed path was accepted.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->property("visible").toBool(), 5000);
}

void TestUploadWindow::shoot(const QString &name)
{
    QVERIFY(m_window->grabWindow().save(artifactPath(name)));
}

// Each row runs dropZoneLooks once with that theme.
void TestUploadWindow::dropZoneLooks_data()
{
    QTest::addColumn<QString>("theme");
    QTest::newRow("light") << "light";
    QTest::newRow("dark") << "dark";
}

void TestUploadWindow::dropZoneLooks()
{
    QFETCH(QString, theme);
    setTheme(theme);
    QQuickItem *zone = item(m_window, "audioDropZone");
    UploadViewModel *upload = page()->upload();
    QCOMPARE(textOf(m_window, "dropZoneText"), QStringLiteral("Drop audio file or click to browse"));
    QVERIFY(!item(m_window, "uploadProgressRow")->isVisible());
    QTest::qWait(200);
    // The same point, 20 pixels from the zone's left edge at half its height, is sampled before,
    // during and after the drag so the colours can be compared.
    const QColor idle = colourAt(m_window, zone, QPointF(20, zone->height() / 2));
    shoot(QStringLiteral("idle-%1.png").arg(theme));

    // The look of a file dragged over the zone (entered as the drop area
    // reports it).
    upload->dragEntered();
    QCOMPARE(textOf(m_window, "dropZoneText"), QStringLiteral("Drop to transcribe"));
    QTest::qWait(300); // 150 ms of animation
    const QColor over = colourAt(m_window, zone, QPointF(20, zone->height() / 2));
    // On failure the message shows both colours by name.
    QVERIFY2(idle != over, qPrintable(idle.name() + " stays " + over.name()));
    QCOMPARE(upload->zoneLook(), UploadViewModel::ZoneLook::DragOver);
    shoot(QStringLiteral("dragging-over-%1.png").arg(theme));
    upload->dragExited();
    QTest::qWait(300);
    // After the drag leaves and the animation ends, the pixel must be exactly the idle colour
    // again.
    QCOMPARE(colourAt(m_window, zone, QPointF(20, zone->height() / 2)), idle);
}

// A drag from another process over X's drag-and-drop protocol: the zone
// takes the accent look while the file is over it, and a dropped file of
// another kind is refused with the message for it.
void TestUploadWindow::realDragAndDropOfAnUnsupportedFile()
{
    setTheme(QStringLiteral("light"));
    const QString notes = m_folder.filePath(QStringLiteral("notes.txt"));
    QFile file(notes);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not audio");
    file.close();
    QProcess source;
    // The helper program named by DRAG_SOURCE is given the file and answers with a line "READY "
    // followed by its window id, which mid(6) takes out.
    source.start(QStringLiteral(DRAG_SOURCE), {notes});
    QVERIFY(source.waitForReadyRead(20000));
    const QByteArray ready = source.readLine().trimmed();
    QVERIFY2(ready.startsWith("READY "), ready.constData());
    const QString sourceWindow = QString::fromLatin1(ready.mid(6));
    QTest::qWait(500);
    // The source window is activated and the button pressed at (80, 40) inside it to begin the
    // drag.
    QVERIFY(run(QStringLiteral("xdotool"),
                {QStringLiteral("windowactivate"), QStringLiteral("--sync"), sourceWindow}));
    QVERIFY(run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"),
                                            sourceWindow, QStringLiteral("80"), QStringLiteral("40")}));
    QVERIFY(run(QStringLiteral("xdotool"), {QStringLiteral("mousedown"), QStringLiteral("1")}));
    QQuickItem *zone = item(m_window, "audioDropZone");
    const QPoint target = zone->mapToGlobal(QPointF(zone->width() / 2, zone->height() / 2)).toPoint();
    for (int step = 1; step <= 10; ++step) {
        // Linear steps towards the zone's centre: at step 5 the pointer is halfway, and step 10
        // lands exactly on the target.
        const QPoint at = QPoint(80, 40) + (target - QPoint(80, 40)) * step / 10;
        QVERIFY(run(QStringLiteral("xdotool"),
                    {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}));
        QTest::qWait(50);
    }
    // Not a QVERIFY, so the button is released below even when the drag never arrives, and only
    // then does the test fail.
    const bool over = QTest::qWaitFor([&] { return page()->upload()->dragging(); }, 5000);
    if (over) {
        QTest::qWait(300);
        QCOMPARE(textOf(m_window, "dropZoneText"), QStringLiteral("Drop to transcribe"));
        shoot(QStringLiteral("dragging-over-real-drag-light.png"));
    }
    QVERIFY(run(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")}));
    QVERIFY2(over, "the drag never reached the drop zone");
    QObject *notice = m_window->findChild<QObject *>(QStringLiteral("uploadNotice"));
    // The notice shows only after the drop is refused; the upload state stays idle and the
    // dragging flag is cleared.
    QTRY_VERIFY_WITH_TIMEOUT(notice->property("visible").toBool(), 5000);
    QCOMPARE(notice->property("text").toString(),
             QStringLiteral("Unsupported format: .txt. Use: wav, mp3, flac"));
    QVERIFY(!page()->upload()->dragging());
    QCOMPARE(registry().read(uploadNotifierProvider.notifier)->state().status, UploadStatus::idle);
    source.kill();
    source.waitForFinished(5000);
    // The notice hides itself; 6 seconds covers its 3.
    QTRY_VERIFY_WITH_TIMEOUT(!notice->property("visible").toBool(), 6000); // gone after 3 s
}

void TestUploadWindow::pickedLongFileShowsItsChunksAndStops()
{
    setTheme(QStringLiteral("light"));
    // The window titled exactly "Quillet" is activated so that the file dialog's keyboard input
    // goes to the app.
    QVERIFY(run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Quillet$"),
                 QStringLiteral("windowactivate"), QStringLiteral("--sync")}));
    QQuickItem *stop = item(m_window, "uploadStopButton");
    // Attached before the click so the "Loading" text is caught too.
    TextLog status(item(m_window, "uploadStatusText"));
    QString partial;
    bool busyLook = false;
    // While the second chunk is recognised: the look, a screenshot, then the stop button.
    status.when([](const QString &text) { return text == QLatin1String("Transcribing chunk 2 of 6"); },
                [&] {
                    // Runs from the event loop right after chunk 2's text appears: it records the
                    // zone look and the partial text, takes the screenshot, then clicks stop with
                    // an event synthesised in scene coordinates.
                    busyLook = item(m_window, "audioDropZone")->property("look").toInt() ==
                               int(UploadViewModel::ZoneLook::Busy);
                    partial = textOf(m_window, "uploadPartialText");
                    shoot(QStringLiteral("busy-light.png"));
                    QVERIFY(stop->isVisible());
                    QTest::mouseClick(
                        m_window, Qt::LeftButton, {},
                        stop->mapToScene(QPointF(stop->width() / 2, stop->height() / 2)).toPoint());
                });
    clickAt(item(m_window, "dropZoneClickArea"));
    chooseInDialog(m_longWav);

    const auto upload = registry().read(uploadNotifierProvider.notifier);
    // The run starts once the dialog has answered; then it ends.
    QTRY_VERIFY_WITH_TIMEOUT(
        upload->state().fileName == QStringLiteral("long talk.wav") && !upload->state().isBusy(), 120000);
    // Stopping ends the run in the cancelled state, not in an error.
    QCOMPARE(upload->state().status, UploadStatus::cancelled);
    QVERIFY(status.fired());
    QVERIFY(busyLook);
    // The row went through the chunks with the text so far, and stopped early.
    QCOMPARE(status.texts.mid(status.texts.indexOf(QStringLiteral("Transcribing chunk 1 of 6")), 2),
             (QStringList{"Transcribing chunk 1 of 6", "Transcribing chunk 2 of 6"}));
    QVERIFY(status.texts.contains(QStringLiteral("Loading long talk.wav...")));
    // Stopping during chunk 2 ends the run before chunk 4 is announced.
    QVERIFY(!status.texts.contains(QStringLiteral("Transcribing chunk 4 of 6")));
    // The partial text captured while chunk 2 was shown must begin with "hello world".
    QVERIFY2(partial.startsWith(QStringLiteral("hello world")), qPrintable(partial));
    QCOMPARE(upload->state().currentChunk, 1);
    QTRY_VERIFY(!item(m_window, "uploadProgressRow")->isVisible());
    QCOMPARE(upload->state().fileName, QStringLiteral("long talk.wav"));
    QVERIFY(!item(m_window, "uploadErrorBanner")->isVisible());
    // A stopped run writes no transcript file; the history keeps what was heard.
    QCOMPARE(QDir(QDir::homePath() + QStringLiteral("/Quillet/Transcriptions/Files")).entryList(QDir::Files),
             QStringList());
    QVERIFY(QFile::exists(QDir::homePath() + QStringLiteral("/Quillet/.history.db")));
}

void TestUploadWindow::trayCommandTranscribesAnMp3()
{
    setTheme(QStringLiteral("dark"));
    QAction *command = nullptr;
    // The prefix match lets the action's text carry a suffix after "Transcribe File"; if several
    // match, the last one is kept.
    for (QAction *action : m_host->tray()->menu().actions())
        if (action->text().startsWith(QStringLiteral("Transcribe File")))
            command = action;
    QVERIFY(command);
    QVERIFY(run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Quillet$"),
                 QStringLiteral("windowactivate"), QStringLiteral("--sync")}));
    // From the collapsed strip: the command expands the window first.
    page()->toggleExpanded();
    // The collapsed strip is 500 by 165.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->size(), QSize(500, 165), 5000);
    command->trigger();
    const auto upload = registry().read(uploadNotifierProvider.notifier);
    // The command opens file selection and expands the window on its own.
    QTRY_COMPARE_WITH_TIMEOUT(upload->state().status, UploadStatus::selecting, 5000);
    QVERIFY(page()->expanded());
    QTRY_VERIFY_WITH_TIMEOUT(m_window->height() >= 350, 5000);
    // While it runs: its look, and the tray's command again, which is
    // refused while the run goes on.
    TextLog status(item(m_window, "uploadStatusText"));
    // Stays empty when the action never runs, which makes the check against 44100 fail.
    std::optional<int> rate;
    status.when(
        [](const QString &text) { return text.startsWith(QLatin1String("Transcribing chunk 2 of ")); },
        [&] {
            rate = upload->state().originalSampleRate;
            shoot(QStringLiteral("busy-dark.png"));
            // The command triggered while the run is busy must bring the busy notice and leave the
            // file dialog closed.
            command->trigger();
        });
    chooseInDialog(m_mp3);
    QObject *notice = m_window->findChild<QObject *>(QStringLiteral("uploadNotice"));
    QVERIFY(notice);
    // Up to a minute, since the notice only comes once the chunk 2 action has run.
    QTRY_VERIFY_WITH_TIMEOUT(notice->property("visible").toBool(), 60000);
    QCOMPARE(notice->property("text").toString(), UploadNotifier::busyNotice());
    QVERIFY(upload->state().isBusy());
    QCOMPARE(upload->state().fileName, QStringLiteral("interview.mp3"));
    QVERIFY(!m_window->findChild<QObject *>(QStringLiteral("audioFileDialog"))->property("visible").toBool());
    QCOMPARE(rate, 44100);
    QCOMPARE(upload->state().originalFormat, QStringLiteral("mp3"));

    // The whole two-minute file has to be transcribed, so up to two minutes are allowed.
    QTRY_COMPARE_WITH_TIMEOUT(upload->state().status, UploadStatus::completed, 120000);
    const QStringList files =
        QDir(QDir::homePath() + QStringLiteral("/Quillet/Transcriptions/Files")).entryList(QDir::Files);
    // The stopped run in the earlier slot wrote no file, so exactly one here means only this run
    // saved a transcript.
    QCOMPARE(files.size(), 1);
    QFile transcript(QDir::homePath() + QStringLiteral("/Quillet/Transcriptions/Files/") + files.first());
    QVERIFY(transcript.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(transcript.readAll()).contains(QStringLiteral("interview.mp3")));
    QVERIFY(upload->state().savedFilePath);
}

void TestUploadWindow::brokenFileLeavesItsErrorOnTheBanner()
{
    setTheme(QStringLiteral("light"));
    QVERIFY(run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Quillet$"),
                 QStringLiteral("windowactivate"), QStringLiteral("--sync")}));
    clickAt(item(m_window, "dropZoneClickArea"));
    chooseInDialog(m_broken);
    QQuickItem *banner = item(m_window, "uploadErrorBanner");
    // Up to 30 seconds for the broken file to be read and turned down.
    QTRY_VERIFY_WITH_TIMEOUT(banner->isVisible(), 30000);
    QCOMPARE(page()->upload()->errorMessage(),
             QStringLiteral("Invalid audio file. The file may be corrupted."));
    QTest::qWait(2000); // it stays
    QVERIFY(banner->isVisible());
    shoot(QStringLiteral("error-banner-light.png"));
    QQuickItem *dismiss = nullptr;
    // When several buttons named dismissButton lie inside the banner, the last one is clicked;
    // clickAt fails if none is found.
    for (QQuickItem *child : banner->findChildren<QQuickItem *>(QStringLiteral("dismissButton")))
        dismiss = child;
    clickAt(dismiss);
    // The banner hides only when dismissed.
    QTRY_VERIFY(!banner->isVisible());
}

QTEST_MAIN(TestUploadWindow)
#include "tst_upload_window.moc"
