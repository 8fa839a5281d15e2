// The transcription file browser in the real main window under X, with the
// real host, in a HOME the test fills: transcripts of both kinds (one renamed
// without its stamp), a pending recording, a cut-off WAV with audio (repaired
// at start-up and then pending), an empty cut-off WAV (removed) and an MP3.
// Driven with real pointer and key events through xdotool: each sort column
// and direction, selection and preview, the rename dialog's two errors and a
// good rename, delete clearing the preview and taking the recording along
// (offered, checked), and the divider stopping at 60 % with its width kept
// across a restart. Screenshots in light and dark.

#include "app/app_entry.h"
#include "features/settings/providers/settings_providers.h"
#include "features/workflow/providers/voice_to_text_providers.h"
#include "host/linux/linux_host.h"
#include "platform/channels/channel_messenger.h"
#include "support/await_task.h"
#include "support/file_fixtures.h"
#include "support/main_window_start.h"
#include "support/model_catalog_file.h"
#include "support/window_test_items.h"

#include <QProcess>
#include <QQuickItem>
#include <QQuickStyle>
#include <QtTest>

namespace {

// The fixed time given to writeFile for every fixture. Transcripts step one minute apart from it;
// recording_P, recording_X, recording_E and song.mp3 sit one, two, just over two and three hours
// later, so each is newer than the one before.
const QDateTime base(QDate(2025, 3, 7), QTime(9, 0));

// QProcess::execute blocks until xdotool exits and returns its exit code, or a negative value if
// it could not start or crashed, so this is true only for a zero exit.
bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// Each transcript body is a run of one letter, so its length sets the file's size and its letter
// ('a' for the first entry, 'b' for the next) lets the preview be matched to its file.
QString text(int length, char fill)
{
    return QString(length, QLatin1Char(fill));
}

} // namespace

// One window is shared by all slots, which run in declared order and rely on what earlier ones
// left. The sort rows build on each other, the delete test needs the Meeting-notes file made by
// the rename test, and the pending-row test runs on the list read again after that deletion.
class TestFileBrowserWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startUpRepairedTheCutOffRecording();
    void sortByEachColumnAndDirection_data();
    void sortByEachColumnAndDirection();
    void selectionShowsThePreview();
    void screenshotsInLightAndDark_data();
    void screenshotsInLightAndDark();
    void renameDialogRefusesThenRenames();
    void deleteClearsThePreview();
    void pendingRowTranscribeMakesItsTranscript();
    void dividerStopsAt60PercentAndKeepsItsWidth();

private:
    void _start();
    void _stop();
    // Reaches the view model through m_entry, so it must not be called between _stop and _start.
    FileBrowserViewModel *browser() { return m_entry->mainApp()->fileBrowser(); }
    // Looks the name up from the window's content item each time. A null result is how the tests
    // tell that something is not on screen.
    QQuickItem *item(const QString &name) { return findItem(m_window->contentItem(), name); }
    // The text an item shows, or "<none>" while it is not on screen.
    QString textOf(const QString &name)
    {
        QQuickItem *shown = item(name);
        return shown ? shown->property("text").toString() : QStringLiteral("<none>");
    }
    // The name a row on screen shows.
    QString rowText(int row)
    {
        // Row items are named by their model row, so with three pending rows on top, fileRow3 is
        // the first transcript.
        QQuickItem *label =
            findItem(item(QStringLiteral("fileRow%1").arg(row)), QStringLiteral("fileRowName"));
        return label ? label->property("text").toString() : QStringLiteral("<none>");
    }
    QPoint globalPoint(QQuickItem *target, QPointF local);
    void click(QQuickItem *target, int button = 1, std::optional<QPointF> local = {});
    QStringList rowNames();
    void setTheme(const QString &mode);

    // Read from HOME on each call, so these paths follow whatever HOME holds when the test runs.
    QString live() const { return qEnvironmentVariable("HOME") + QStringLiteral("/Quillet/Live"); }
    QString transcripts() const
    {
        return qEnvironmentVariable("HOME") + QStringLiteral("/Quillet/Transcriptions");
    }

    // Given to installChainModelAsBase; QTemporaryDir removes it when the test object is
    // destroyed.
    QTemporaryDir m_folder;
    std::unique_ptr<LinuxHost> m_host;
    std::unique_ptr<AppEntry> m_entry;
    // Comes from startMainWindow on m_entry, so _stop clears it together with the entry.
    QQuickWindow *m_window = nullptr;
    // The exact bytes written as recording_X.wav, kept so the start-up test can compare the
    // repaired file with them.
    QByteArray m_cutOffAudio;
};

void TestFileBrowserWindow::initTestCase()
{
    // Set before any window is made, because QQuickStyle only takes effect before the QML controls
    // are loaded.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // A failure in initTestCase makes QtTest skip every test function that follows.
    QVERIFY(installChainModelAsBase(m_folder.path()));

    // Transcripts, oldest first; their sizes differ by their text.
    const struct {
        const char *path, *type, *source;
        int length;
    } saved[] = {
        {"/Live/recording_A_2025-03-07_09-00.txt", "Live Recording", "recording_A.wav", 200},
        {"/Files/talk_2025-03-07_09-05.txt", "File Upload", "talk.mp3", 900},
        {"/Live/notes.txt", "Live Recording", "recording_N.wav", 50},
        {"/Files/interview_2025-03-07_09-15.txt", "File Upload", "interview.flac", 400},
        {"/Live/recording_B_2025-03-07_09-20.txt", "Live Recording", "recording_B.wav", 10},
        {"/Other/misc_2025-03-07_09-30.txt", "Live Recording", "misc.wav", 600},
    };
    // Indexes both the minute offset from base and the fill letter of each body.
    int minute = 0;
    for (const auto &file : saved) {
        writeFile(transcripts() + QLatin1String(file.path),
                  transcriptBytes(QLatin1String(file.source), QLatin1String(file.type),
                                  text(file.length, char('a' + minute))),
                  base.addSecs(60 * minute));
        ++minute;
        QTest::qWait(20); // distinct status-change times, in this order
    }
    // recording_A, recording_B and recording_N are the sources named by transcripts, so they do
    // not show as pending. recording_N is the one the delete test offers to remove.
    writeFile(live() + QStringLiteral("/recording_A.wav"), wavBytes(32000), base);
    writeFile(live() + QStringLiteral("/recording_B.wav"), wavBytes(32000), base);
    writeFile(live() + QStringLiteral("/recording_N.wav"), wavBytes(32000), base);
    // No transcript names this recording, so it is one of the pending rows the pending-row test
    // transcribes.
    writeFile(live() + QStringLiteral("/recording_P.wav"), wavBytes(64000), base.addSecs(3600));
    // The second argument writes the cut-off form. The start-up test expects the data-size field,
    // bytes 40 to 43 of the 44-byte WAV header, to read 48000 afterwards, with every byte from 44
    // on unchanged.
    m_cutOffAudio = wavBytes(48000, true);
    writeFile(live() + QStringLiteral("/recording_X.wav"), m_cutOffAudio, base.addSecs(7200));
    // A cut-off WAV with no audio, which start-up is expected to delete rather than repair.
    writeFile(live() + QStringLiteral("/recording_E.wav"), wavBytes(0, true), base.addSecs(7300));
    // Arbitrary bytes with an .mp3 name. As the newest fixture with no transcript, it heads the
    // pending rows.
    writeFile(live() + QStringLiteral("/song.mp3"), QByteArray(4000, 'm'), base.addSecs(10800));

    // Created and installed once, before the first start, and kept through the restart in the
    // divider test.
    m_host = std::make_unique<LinuxHost>();
    m_host->install(ChannelMessenger::instance());
    _start();
}

void TestFileBrowserWindow::_start()
{
    // A fresh AppEntry on each call, so after _stop the new instance only sees what the previous
    // one stored.
    m_entry = std::make_unique<AppEntry>();
    QString failure;
    m_window = startMainWindow(*m_entry, &failure);
    QVERIFY2(m_window, qPrintable(failure));
    // Both the home page and the file browser view model must exist before the steps below use
    // them.
    QTRY_VERIFY(m_entry->mainApp()->homePage() && browser());
    // Openbox keeps Alt+Space: the first start takes the fallback hotkey and
    // says so in a modal message, which would take the first click.
    QTRY_VERIFY_WITH_TIMEOUT(m_entry->mainApp()->registry().read(hotkeyStatusProvider).active, 10000);
    // The notice text must clear before the dialog check; otherwise the dialog could still open
    // after the lookup below.
    QTRY_VERIFY(m_entry->mainApp()->homePage()->hotkeyNotice().isEmpty());
    if (QObject *notice = m_window->findChild<QObject *>(QStringLiteral("infoMessageDialog"))) {
        QMetaObject::invokeMethod(notice, "close");
        QTRY_VERIFY(!notice->property("visible").toBool());
    }
    // Expands the window to show the browser. The height check below is how the test knows the
    // expansion took effect.
    m_entry->mainApp()->homePage()->toggleExpanded();
    QTRY_VERIFY_WITH_TIMEOUT(m_window->height() >= 600, 10000);
    QTRY_VERIFY(item(QStringLiteral("fileBrowser")));
    // The list must be fully read before any test compares row names or looks up rows.
    QTRY_COMPARE_WITH_TIMEOUT(browser()->listStatus(), FileBrowserViewModel::ListStatus::Ready, 10000);
    QTest::qWait(300); // the window manager settles the maximised window
}

void TestFileBrowserWindow::_stop()
{
    // Destroying the entry ends this app instance. The divider test reads the settings file right
    // after, so whatever the app stores must be on disk by then.
    m_entry.reset();
    m_window = nullptr;
}

void TestFileBrowserWindow::cleanupTestCase()
{
    // Entry before host, the reverse of the order they were created in.
    _stop();
    m_host.reset();
}

QPoint TestFileBrowserWindow::globalPoint(QQuickItem *target, QPointF local)
{
    // Item-local point to scene, rounded to whole pixels, then to screen coordinates, which is
    // what xdotool moves the pointer to.
    return m_window->mapToGlobal(target->mapToScene(local).toPoint());
}

void TestFileBrowserWindow::click(QQuickItem *target, int button, std::optional<QPointF> local)
{
    QVERIFY(target);
    // Defaults to the item's centre. Button numbers are X buttons: 1 is left and 3 is right, which
    // opens a row's menu.
    const QPoint at = globalPoint(target, local.value_or(QPointF(target->width() / 2, target->height() / 2)));
    // The --sync flag waits until the pointer has arrived. The 50 ms pause lets hover state settle
    // before the press.
    QVERIFY(xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())}));
    QTest::qWait(50);
    QVERIFY(xdotool({"click", QString::number(button)}));
}

QStringList TestFileBrowserWindow::rowNames()
{
    QStringList names;
    // Reads names from the model, not the screen, so it includes rows that are not drawn. rowText
    // is the check for what is drawn.
    FileList *list = browser()->fileList();
    for (int row = 0; row < list->count(); ++row)
        names.append(list->nameAt(row));
    return names;
}

void TestFileBrowserWindow::setTheme(const QString &mode)
{
    // Waits for updateThemeMode's task to finish, then gives the window 300 ms to redraw in the
    // new theme.
    awaitTask(m_entry->mainApp()->registry().read(settingsNotifierProvider.notifier)->updateThemeMode(mode));
    QTest::qWait(300);
}

void TestFileBrowserWindow::startUpRepairedTheCutOffRecording()
{
    const QByteArray repaired = readBytes(live() + QStringLiteral("/recording_X.wav"));
    // Same size as written, so the repair rewrote the header in place without trimming or padding
    // the file.
    QCOMPARE(repaired.size(), m_cutOffAudio.size());
    QCOMPARE(qFromLittleEndian<quint32>(repaired.constData() + 40), quint32(48000));
    QCOMPARE(repaired.mid(44), m_cutOffAudio.mid(44));
    QVERIFY(!QFileInfo::exists(live() + QStringLiteral("/recording_E.wav")));
    // The three recordings without a transcript come first, newest first.
    QTRY_COMPARE(rowNames().mid(0, 3), (QStringList{"song.mp3", "recording_X.wav", "recording_P.wav"}));
    QVERIFY(item(QStringLiteral("fileRow0")));
    QTRY_COMPARE(rowText(1), QStringLiteral("recording_X.wav"));
}

void TestFileBrowserWindow::sortByEachColumnAndDirection_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("order");
    // Each row clicks once, after the rows before it.
    QTest::addRow("source, once more: descending")
        << "sortHeaderSource"
        << "Source \u2193" << QStringList{"talk", "interview", "misc", "recording_A", "notes", "recording_B"};
    QTest::addRow("source, again: ascending")
        << "sortHeaderSource"
        << "Source \u2191" << QStringList{"recording_B", "notes", "recording_A", "misc", "interview", "talk"};
    QTest::addRow("name: descending")
        << "sortHeaderName"
        << "Name \u2193" << QStringList{"talk", "recording_B", "recording_A", "notes", "misc", "interview"};
    QTest::addRow("name: ascending") << "sortHeaderName"
                                     << "Name \u2191" << QStringList{"interview",   "misc",        "notes",
                                                                     "recording_A", "recording_B", "talk"};
    QTest::addRow("created: descending")
        << "sortHeaderCreated"
        << "Created \u2193"
        << QStringList{"misc", "recording_B", "interview", "notes", "talk", "recording_A"};
    QTest::addRow("created: ascending")
        << "sortHeaderCreated"
        << "Created \u2191"
        << QStringList{"recording_A", "talk", "notes", "interview", "recording_B", "misc"};
    QTest::addRow("size: descending")
        << "sortHeaderSize"
        << "Size \u2193" << QStringList{"talk", "misc", "interview", "recording_A", "notes", "recording_B"};
    QTest::addRow("size: ascending") << "sortHeaderSize"
                                     << "Size \u2191" << QStringList{"recording_B", "notes", "recording_A",
                                                                     "interview",   "misc",  "talk"};
}

void TestFileBrowserWindow::sortByEachColumnAndDirection()
{
    // Each row depends on the header state the previous rows left, so the rows cannot be reordered
    // or run alone.
    QFETCH(QString, header);
    QFETCH(QString, label);
    QFETCH(QStringList, order);
    QQuickItem *target = item(header);
    click(target);
    QTRY_COMPARE(target->property("text").toString(), label);
    // mid(3) skips the three pending rows, which stay on top whatever the column. The next check
    // proves that.
    QTRY_COMPARE(rowNames().mid(3), order);
    QCOMPARE(rowNames().mid(0, 3), (QStringList{"song.mp3", "recording_X.wav", "recording_P.wav"}));
    // What the rows on screen show follows the model.
    QTRY_COMPARE(rowText(3), order.first());
}

void TestFileBrowserWindow::selectionShowsThePreview()
{
    // Nothing has been selected yet, so the placeholder stands in for the preview.
    QVERIFY(item(QStringLiteral("previewPlaceholder")));
    const QString dictation = transcripts() + QStringLiteral("/Live/recording_A_2025-03-07_09-00.txt");
    const QString upload = transcripts() + QStringLiteral("/Files/talk_2025-03-07_09-05.txt");
    // The row is found through rowOf, since the earlier sort rows left the list ordered by size,
    // ascending.
    QQuickItem *dictationRow = item(QStringLiteral("fileRow%1").arg(browser()->fileList()->rowOf(dictation)));
    click(dictationRow);
    QTRY_COMPARE(browser()->selectedPath(), dictation);
    QTRY_VERIFY(item(QStringLiteral("previewTitle")));
    QCOMPARE(textOf(QStringLiteral("previewTitle")), QStringLiteral("recording_A"));
    // recording_A was the first entry in initTestCase's table, so its body is 200 copies of 'a'.
    QTRY_COMPARE(textOf(QStringLiteral("previewBody")), text(200, 'a'));
    QVERIFY(item(QStringLiteral("previewSourceLink")));
    QVERIFY(item(QStringLiteral("playSourceButton")));
    QVERIFY(item(QStringLiteral("retranscribeButton")));
    QVERIFY(dictationRow->property("selected").toBool());

    // An imported file's transcript: no recording actions.
    click(item(QStringLiteral("fileRow%1").arg(browser()->fileList()->rowOf(upload))));
    QTRY_COMPARE(textOf(QStringLiteral("previewTitle")), QStringLiteral("talk"));
    QTRY_VERIFY(!item(QStringLiteral("playSourceButton")));
    QVERIFY(!item(QStringLiteral("previewSourceLink")));
    // Selecting the upload deselects the dictation, so only one row is selected at a time.
    QVERIFY(!dictationRow->property("selected").toBool());
}

void TestFileBrowserWindow::screenshotsInLightAndDark_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addRow("light") << "light";
    QTest::addRow("dark") << "dark";
}

void TestFileBrowserWindow::screenshotsInLightAndDark()
{
    QFETCH(QString, theme);
    setTheme(theme);
    // A dictation's transcript, with its recording actions.
    const QString dictation = transcripts() + QStringLiteral("/Live/recording_A_2025-03-07_09-00.txt");
    click(item(QStringLiteral("fileRow%1").arg(browser()->fileList()->rowOf(dictation))));
    QTRY_VERIFY(item(QStringLiteral("playSourceButton")));
    QVERIFY(item(QStringLiteral("transcribeButton"))); // a pending row is on screen
    QTest::qWait(300);
    // Grabs the rendered scene, not the screen, and saves it under the artifact path with the
    // theme in its name.
    const QImage shot = m_window->grabWindow();
    QVERIFY(shot.save(artifactPath(QStringLiteral("file-browser-%1.png").arg(theme))));
    // Parking the pointer in a corner leaves no hover on any row. Going back to light means later
    // tests and screenshots start in light whichever row ran last.
    QVERIFY(xdotool({"mousemove", "1", "1"}));
    setTheme(QStringLiteral("light"));
}

void TestFileBrowserWindow::renameDialogRefusesThenRenames()
{
    const QString notes = transcripts() + QStringLiteral("/Live/notes.txt");
    const int row = browser()->fileList()->rowOf(notes);
    // At row 3 or below, notes is a transcript row rather than one of the pending rows.
    QVERIFY(row >= 3);
    click(item(QStringLiteral("fileRow%1").arg(row)), 3);
    QTRY_VERIFY(item(QStringLiteral("renameMenuItem")));
    click(item(QStringLiteral("renameMenuItem")));
    QTRY_VERIFY(item(QStringLiteral("renameField")));
    QQuickItem *field = item(QStringLiteral("renameField"));
    // The field starts with the name without its .txt extension.
    QCOMPARE(field->property("text").toString(), QStringLiteral("notes"));
    // xdotool keys go to whatever has focus, so the field must hold focus before they are sent.
    QTRY_VERIFY(field->hasActiveFocus());

    QVERIFY(xdotool({"key", "ctrl+a", "BackSpace"}));
    QTRY_COMPARE(field->property("text").toString(), QString());
    // Confirming an empty name shows the first error and leaves the dialog open.
    click(item(QStringLiteral("renameConfirmButton")));
    QTRY_VERIFY(item(QStringLiteral("renameErrorText")));
    QCOMPARE(textOf(QStringLiteral("renameErrorText")), QStringLiteral("Please enter a file name"));

    // Spaces are accepted in the rename below, so this refusal comes from another character in the
    // text.
    QVERIFY(xdotool({"type", "--delay", "30", "Part 1: intro"}));
    QTRY_COMPARE(field->property("text").toString(), QStringLiteral("Part 1: intro"));
    QVERIFY(!item(QStringLiteral("renameErrorText"))); // typing cleared it
    // Return confirms just as the button does, and is refused in the same way.
    QVERIFY(xdotool({"key", "Return"}));
    QTRY_VERIFY(item(QStringLiteral("renameErrorText")));
    QCOMPARE(textOf(QStringLiteral("renameErrorText")), QStringLiteral("Invalid characters in file name"));
    // A refused name leaves the file where it was.
    QVERIFY(QFileInfo::exists(notes));

    QVERIFY(xdotool({"key", "ctrl+a", "BackSpace"}));
    QVERIFY(xdotool({"type", "--delay", "30", "Meeting notes"}));
    QTRY_COMPARE(field->property("text").toString(), QStringLiteral("Meeting notes"));
    click(item(QStringLiteral("renameConfirmButton")));
    // The space is stored as a hyphen and .txt is added back.
    const QString renamed = transcripts() + QStringLiteral("/Live/Meeting-notes.txt");
    QTRY_VERIFY(QFileInfo::exists(renamed));
    QVERIFY(!QFileInfo::exists(notes));
    QTRY_VERIFY(!item(QStringLiteral("renameField")));
    // The selection follows the file to its new path, and the preview title shows the new name.
    QTRY_COMPARE(browser()->selectedPath(), renamed);
    QTRY_COMPARE(textOf(QStringLiteral("previewTitle")), QStringLiteral("Meeting-notes"));
    QTRY_COMPARE(textOf(QStringLiteral("fileBrowserMessageText")), QStringLiteral("File renamed"));
}

void TestFileBrowserWindow::deleteClearsThePreview()
{
    // A transcript whose recording is gone: nothing more to ask.
    const QString misc = transcripts() + QStringLiteral("/Other/misc_2025-03-07_09-30.txt");
    // misc.wav was never written, so the dialog has no recording to offer.
    click(item(QStringLiteral("fileRow%1").arg(browser()->fileList()->rowOf(misc))), 3);
    QTRY_VERIFY(item(QStringLiteral("deleteMenuItem")));
    click(item(QStringLiteral("deleteMenuItem")));
    QTRY_VERIFY(item(QStringLiteral("deleteDialogText")));
    QVERIFY(!item(QStringLiteral("deleteRecordingBox")));
    // Cancelling closes the dialog and deletes nothing.
    click(item(QStringLiteral("deleteCancelButton")));
    QTRY_VERIFY(!item(QStringLiteral("deleteDialogText")));
    QVERIFY(QFileInfo::exists(misc));

    const QString renamed = transcripts() + QStringLiteral("/Live/Meeting-notes.txt");
    const QString recording = live() + QStringLiteral("/recording_N.wav");
    // Still selected from the rename test. The delete below has to clear this selection.
    QCOMPARE(browser()->selectedPath(), renamed);
    QTRY_VERIFY(browser()->fileList()->rowOf(renamed) >= 3);
    const int row = browser()->fileList()->rowOf(renamed);
    click(item(QStringLiteral("fileRow%1").arg(row)), 3);
    QTRY_VERIFY(item(QStringLiteral("deleteMenuItem")));
    click(item(QStringLiteral("deleteMenuItem")));
    QTRY_VERIFY(item(QStringLiteral("deleteDialogText")));
    // The dialog names the file without its extension.
    QCOMPARE(textOf(QStringLiteral("deleteDialogText")),
             QStringLiteral(
                 "Are you sure you want to delete \"Meeting-notes\"?\n\nThis action cannot be undone."));
    // Its recording, offered and checked.
    QQuickItem *alsoRecording = item(QStringLiteral("deleteRecordingBox"));
    QVERIFY(alsoRecording);
    QCOMPARE(alsoRecording->property("text").toString(), QStringLiteral("Also delete the recording"));
    QVERIFY(alsoRecording->property("checked").toBool());
    // The recording offered is the source named inside the transcript, recording_N.wav, which is
    // unchanged by the rename.
    QCOMPARE(textOf(QStringLiteral("deleteRecordingName")), QStringLiteral("recording_N.wav"));
    QVERIFY(!item(QStringLiteral("deleteRecordingNote")));
    QTRY_VERIFY(shownWhole(alsoRecording)); // the dialog's opening transition over
    QVERIFY(m_window->grabWindow().save(artifactPath(QStringLiteral("file-browser-delete-dialog.png"))));

    // The box is left checked, so confirming removes both the transcript and its recording.
    click(item(QStringLiteral("deleteConfirmButton")));
    QTRY_VERIFY(!QFileInfo::exists(renamed));
    QTRY_VERIFY(!QFileInfo::exists(recording));
    QTRY_VERIFY(item(QStringLiteral("previewPlaceholder")));
    QVERIFY(!item(QStringLiteral("previewTitle")));
    QCOMPARE(browser()->selectedPath(), QString());
    QTRY_COMPARE(textOf(QStringLiteral("fileBrowserMessageText")),
                 QStringLiteral("File and recording deleted"));
    // Its recording is gone as well, so it does not come back as a pending row.
    QVERIFY(!rowNames().contains(QStringLiteral("recording_N.wav")));
}

// A recording without a transcript: its row's Transcribe runs the chain
// model over it, and the new transcript is listed and selected with its text.
void TestFileBrowserWindow::pendingRowTranscribeMakesItsTranscript()
{
    const QString recording = live() + QStringLiteral("/recording_P.wav");
    // The list is still being read again after the deletion, so recording_P may take a moment to
    // show among the top rows.
    QTRY_VERIFY(rowNames().mid(0, 4).contains(QStringLiteral("recording_P.wav")));
    // The list read again after the deletion settles before the row is found.
    QTRY_COMPARE_WITH_TIMEOUT(browser()->listStatus(), FileBrowserViewModel::ListStatus::Ready, 10000);
    QTest::qWait(500);
    const int row = browser()->fileList()->rowOf(recording);
    QVERIFY(row >= 0);
    QQuickItem *rowItem = item(QStringLiteral("fileRow%1").arg(row));
    QVERIFY(rowItem);
    // The row marks itself pending, and only such rows carry their own Transcribe button.
    QVERIFY(rowItem->property("pending").toBool());
    QQuickItem *transcribe = findItem(rowItem, QStringLiteral("transcribeButton"));
    QVERIFY(transcribe);
    // No transcript for recording_P exists yet, so any file found afterwards was made by this
    // click.
    const QStringList before =
        QDir(transcripts() + QStringLiteral("/Live")).entryList({QStringLiteral("recording_P*.txt")});
    QCOMPARE(before, QStringList());

    click(transcribe);
    // Allows up to a minute for the chain model. The test knows the run is finished when the
    // selection moves to a file starting with recording_P.
    QTRY_VERIFY_WITH_TIMEOUT(
        QFileInfo(browser()->selectedPath()).fileName().startsWith(QStringLiteral("recording_P")), 60000);
    const QString saved = browser()->selectedPath();
    QCOMPARE(QFileInfo(saved).absolutePath(), transcripts() + QStringLiteral("/Live"));
    QVERIFY(saved.endsWith(QStringLiteral(".txt")));
    QVERIFY(QFileInfo::exists(saved));
    // The body is the text the chain model installed in initTestCase produced for this recording.
    QTRY_COMPARE(textOf(QStringLiteral("previewBody")), QStringLiteral("hello world"));
    // With a transcript naming it, recording_P no longer shows as a pending row.
    QTRY_VERIFY(!rowNames().contains(QStringLiteral("recording_P.wav"))); // no longer waiting
    const int savedRow = browser()->fileList()->rowOf(saved);
    QVERIFY(savedRow >= 0);
    QTRY_VERIFY(item(QStringLiteral("fileRow%1").arg(savedRow)) &&
                item(QStringLiteral("fileRow%1").arg(savedRow))->property("selected").toBool());
    QTest::qWait(200);
    // The result of save is not checked here, unlike the other screenshots.
    m_window->grabWindow().save(artifactPath(QStringLiteral("file-browser-pending-transcribed.png")));
}

void TestFileBrowserWindow::dividerStopsAt60PercentAndKeepsItsWidth()
{
    QQuickItem *browserBox = item(QStringLiteral("fileBrowser"));
    QQuickItem *listPane = item(QStringLiteral("fileListPane"));
    QQuickItem *divider = item(QStringLiteral("fileBrowserDivider"));
    const double full = browserBox->width();
    QCOMPARE(divider->x(), full / 3.0); // never dragged: a third
    // Three pixels inside the divider, at half its height, so the press lands on its drag area.
    const QPoint from = globalPoint(divider, {3, divider->height() / 2});
    QVERIFY(xdotool({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y())}));
    QTRY_VERIFY(divider->property("active").toBool()); // highlighted under the pointer
    QVERIFY(xdotool({"mousedown", "1"}));
    QTRY_VERIFY(item(QStringLiteral("fileBrowserDividerArea"))->property("pressed").toBool());
    // Twelve steps of 80 px carry the pointer 960 px right, well past the limit, in small synced
    // moves so the drag sees each one.
    for (int step = 1; step <= 12; ++step) {
        QVERIFY(xdotool(
            {"mousemove", "--sync", QString::number(from.x() + step * 80), QString::number(from.y())}));
        QTest::qWait(30);
    }
    QVERIFY(xdotool({"mouseup", "1"}));
    // The divider stops at 0.6 of the browser's width. The list pane ends one pixel short of it,
    // and the view model stores the divider's x.
    QTRY_COMPARE(divider->x(), full * 0.6);
    QCOMPARE(listPane->width(), full * 0.6 - 1);
    QCOMPARE(browser()->storedListWidth(), full * 0.6);

    // Back a little, then a restart: the width stays.
    const QPoint at = globalPoint(divider, {3, divider->height() / 2});
    QVERIFY(xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())}));
    QVERIFY(xdotool({"mousedown", "1"}));
    // A 100 px drag back. The bounds below leave 50 px either side of that distance.
    QVERIFY(xdotool({"mousemove", "--sync", QString::number(at.x() - 100), QString::number(at.y())}));
    QTest::qWait(30);
    QVERIFY(xdotool({"mouseup", "1"}));
    QTRY_VERIFY(divider->x() < full * 0.6);
    const double kept = divider->x();
    QVERIFY2(kept > full * 0.6 - 150 && kept < full * 0.6 - 50, qPrintable(QString::number(kept)));
    // Stopping before reading the settings file makes sure the file holds what this instance
    // wrote, not only its in-memory value.
    _stop();
    // The width is read from the INI file under XDG_CONFIG_HOME, so it must have reached disk, not
    // only the running instance.
    QSettings stored(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Quillet/Quillet.ini"),
                     QSettings::IniFormat);
    QCOMPARE(stored.value(QStringLiteral("file_browser_list_width")).toDouble(), kept);
    // A new AppEntry with the same host. The stored width has to come back from the file read
    // above.
    _start();
    QCOMPARE(browser()->storedListWidth(), kept);
    // The divider is drawn at the stored width again, not back at a third.
    QTRY_COMPARE(item(QStringLiteral("fileBrowserDivider"))->x(), kept);
}

QTEST_MAIN(TestFileBrowserWindow)
#include "tst_file_browser_window.moc"
