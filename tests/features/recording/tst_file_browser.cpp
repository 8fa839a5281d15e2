// The file browser without a window: its sort, display and width rules, and
// its view models over a registry with real transcript and recording files
// in a HOME of their own, deleting a transcript with or without its
// recording among them. Transcribing goes through a recording stand-in for
// the file transcription holder; opening through a recording opener.

#include "features/output/providers/transcription_file_providers.h"
#include "features/recording/controllers/file_browser_view_model.h"
#include "features/recording/models/file_browser_rules.h"
#include "features/recording/models/file_list_sort.h"
#include "features/recording/models/transcription_file_display.h"
#include "features/recording/providers/file_browser_providers.h"
#include "features/workflow/providers/voice_to_text_providers.h"
#include "platform/macos/transcription_file_service_macos.h"
#include "shared/providers/app_providers.h"
#include "support/await_task.h"
#include "support/file_fixtures.h"
#include "support/small_disk.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

namespace {

// The fixed time that every fixture time below is offset from.
const QDateTime base(QDate(2025, 3, 7), QTime(9, 0));

// Creation and modification time are both base plus the given minutes, and the name is the last
// part of the path.
TranscriptionFile fileAt(const QString &path, int minutes, qint64 size)
{
    return {path, QFileInfo(path).fileName(), base.addSecs(60 * minutes), base.addSecs(60 * minutes), size};
}

// Maps files to their display names. Going by the expected lists, a display name drops the folder,
// the ".txt" and a trailing date stamp, so "a_2025-03-07_09-00.txt" becomes "a" and "D.txt"
// becomes "D".
QStringList namesOf(const QList<TranscriptionFile> &files)
{
    QStringList names;
    for (const TranscriptionFile &file : files)
        names.append(TranscriptionFileDisplay::displayName(file));
    return names;
}

// Stands in for the file transcription holder: records each call and ends as told.
struct RecordingTranscriberDouble {
    QStringList calls;
    // Ends with an empty outcome unless a test sets another one.
    std::function<TranscribeOutcome(const QString &)> outcome = [](const QString &) {
        return TranscribeOutcome{};
    };

    // The coroutine captures this, so the object must outlive every registry that holds the
    // result. Browser declares it before its registry, and its destructor releases the registry
    // first.
    RecordingTranscriber transcriber()
    {
        return [this](QString path) -> QCoro::Task<TranscribeOutcome> {
            calls.append(path);
            co_return outcome(path);
        };
    }
};

// One messageShown emission: its text, how many milliseconds it stays, and whether it is an error.
struct Message {
    QString text;
    int milliseconds = 0;
    bool isError = false;
};

// A browser over a registry of its own, in the HOME the test filled.
struct Browser {
    QTemporaryDir settingsFolder;
    RecordingOpener opener;
    RecordingTranscriberDouble transcriber;
    std::shared_ptr<QSettings> preferences;
    std::unique_ptr<Registry> registry;
    std::unique_ptr<FileBrowserViewModel> view;
    QList<Message> messages;

    // Without a file argument, preferences go to an ini file in the browser's own temporary
    // folder. The registry replaces three things: the preferences, the transcription file service
    // (its opener runs the recording opener's program), and the transcriber. Every message the
    // view shows is appended to messages.
    explicit Browser(const QString &preferencesFile = {})
    {
        preferences = std::make_shared<QSettings>(preferencesFile.isEmpty()
                                                      ? settingsFolder.filePath(QStringLiteral("Quillet.ini"))
                                                      : preferencesFile,
                                                  QSettings::IniFormat);
        registry = std::make_unique<Registry>(std::vector<Override>{
            overrideWithValue(sharedPreferencesProvider, preferences),
            overrideWithValue<std::shared_ptr<TranscriptionFileService>>(
                transcriptionFileServiceProvider,
                std::make_shared<TranscriptionFileServiceMacOS>(DesktopOpener(opener.program(), false))),
            overrideWithValue(recordingTranscriberProvider, transcriber.transcriber())});
        view = std::make_unique<FileBrowserViewModel>(*registry);
        QObject::connect(view.get(), &FileBrowserViewModel::messageShown,
                         [this](const QString &text, int ms, bool error) {
                             messages.append({text, ms, error});
                         });
    }
    ~Browser()
    {
        // The view and registry go before any member is destroyed. Otherwise messages, declared
        // last and so destroyed first, could be gone while the view could still emit into it.
        view.reset();
        registry.reset();
    }
    FileList *list() { return view->fileList(); }
    ContentPreviewModel *preview() { return view->preview(); }
    // Paths in row order, as the list shows them.
    QStringList rowPaths()
    {
        QStringList paths;
        for (int row = 0; row < list()->count(); ++row)
            paths.append(list()->pathAt(row));
        return paths;
    }
    // The text of the newest message, or an empty string when none was shown.
    QString lastMessage() const { return messages.isEmpty() ? QString() : messages.last().text; }
};

// Transcripts of both kinds, one renamed without its stamp, and recordings:
// one pending, one transcribed, one cut off.
struct Files {
    QString liveA, liveB, upload, notes, pending, transcribed, cutOff;

    // Makes four transcripts and three recordings. The liveA transcript names recording_a.wav, no
    // transcript names recording_p.wav, and recording_x.wav is written with wavBytes' second
    // argument set. The 5 ms pauses keep the write times of the transcripts distinct, so sorting
    // by creation follows the order in which they are written.
    explicit Files(const TemporaryHome &home)
    {
        liveA = home.root() + QStringLiteral("/Live/recording_a_2025-03-07_09-00.txt");
        liveB = home.root() + QStringLiteral("/Live/recording_b_2025-03-07_09-10.txt");
        upload = home.root() + QStringLiteral("/Files/talk_2025-03-07_09-05.txt");
        notes = home.root() + QStringLiteral("/Live/notes.txt");
        pending = home.recordings() + QStringLiteral("/recording_p.wav");
        transcribed = home.recordings() + QStringLiteral("/recording_a.wav");
        cutOff = home.recordings() + QStringLiteral("/recording_x.wav");
        // Written in this order, so that their status-change ("created") times follow it.
        writeFile(liveA, transcriptBytes("recording_a.wav", "Live Recording", "alpha text"), base);
        QThread::msleep(5);
        writeFile(notes, transcriptBytes("recording_n.wav", "Live Recording", "notes text"),
                  base.addSecs(60));
        QThread::msleep(5);
        writeFile(upload, transcriptBytes("talk.mp3", "File Upload", "upload text"), base.addSecs(300));
        QThread::msleep(5);
        writeFile(liveB, transcriptBytes("recording_b.wav", "Live Recording", "beta text"),
                  base.addSecs(600));
        writeFile(pending, wavBytes(32000), base.addSecs(900));
        writeFile(transcribed, wavBytes(32000), base);
        writeFile(cutOff, wavBytes(32000, true), base.addSecs(30));
    }
};

} // namespace

class TestFileBrowser : public QObject {
    Q_OBJECT

public:
    // Before the application and its threads: the read-only folders' mount
    // namespace.
    static void initMain() { SmallDisk::isolateMounts(); }

private slots:
    void sortOrder_data();
    void sortOrder();
    void toggleOrSet();
    void displayForms();
    void listPaneWidth_data();
    void listPaneWidth();
    void renameInput_data();
    void renameInput();
    void listShowsPendingRecordingsThenSortedTranscripts();
    void selectionShowsTheTranscriptWithItsHeader();
    void renameAndDelete();
    void deleteTranscriptWithItsRecording_data();
    void deleteTranscriptWithItsRecording();
    void recordingOtherTranscriptsNeedIsNotTheDefault();
    void sourceLineMustNameARecordingInTheFolder_data();
    void sourceLineMustNameARecordingInTheFolder();
    void revealAndPlayOpenTheRecording();
    void retranscribeSaysWhatHappened_data();
    void retranscribeSaysWhatHappened();
    void pendingTranscribeSelectsTheNewTranscript();
    void pendingTranscribeFailureKeepsTheRow_data();
    void pendingTranscribeFailureKeepsTheRow();
    void dictationTranscriptIsSelectedOnceListed();
    void listWidthIsStoredAndRestored();
};

void TestFileBrowser::sortOrder_data()
{
    // Each row's expected list gives the display names in the order sortTranscriptions must return
    // them.
    QTest::addColumn<FileListSortColumn>("column");
    QTest::addColumn<FileListSortDirection>("direction");
    QTest::addColumn<QStringList>("expected");
    using C = FileListSortColumn;
    using D = FileListSortDirection;
    // Live: a (0 min, 300 B), b (10 min, 50 B); Upload: c (5 min, 900 B), e (20 min, 10 B); Unknown: d (1
    // min).
    QTest::addRow("source, ascending (the default)")
        << C::source << D::ascending << QStringList{"b", "a", "D", "e", "c"};
    QTest::addRow("source, descending") << C::source << D::descending << QStringList{"c", "e", "D", "a", "b"};
    // Names compare regardless of case, so "D" falls between "c" and "e".
    QTest::addRow("name, ascending") << C::name << D::ascending << QStringList{"a", "b", "c", "D", "e"};
    QTest::addRow("name, descending") << C::name << D::descending << QStringList{"e", "D", "c", "b", "a"};
    // Created ascending follows the minutes: a 0, D 1, c 5, b 10, e 20.
    QTest::addRow("created, ascending") << C::created << D::ascending << QStringList{"a", "D", "c", "b", "e"};
    QTest::addRow("created, descending")
        << C::created << D::descending << QStringList{"e", "b", "c", "D", "a"};
    // Size ascending follows the bytes: e 10, b 50, D 100, a 300, c 900.
    QTest::addRow("size, ascending") << C::size << D::ascending << QStringList{"e", "b", "D", "a", "c"};
    QTest::addRow("size, descending") << C::size << D::descending << QStringList{"c", "a", "D", "b", "e"};
}

void TestFileBrowser::sortOrder()
{
    QFETCH(FileListSortColumn, column);
    QFETCH(FileListSortDirection, direction);
    QFETCH(QStringList, expected);
    // D is in a folder that is neither Live nor Files, which makes it the Unknown source. e is in
    // Files but has no date stamp, and it still counts as Upload.
    const QList<TranscriptionFile> files{
        fileAt("/h/Live/a_2025-03-07_09-00.txt", 0, 300), fileAt("/h/Files/c_2025-03-07_09-05.txt", 5, 900),
        fileAt("/h/Other/D.txt", 1, 100), fileAt("/h/Live/b_2025-03-07_09-10.txt", 10, 50),
        fileAt("/h/Files/e.txt", 20, 10)};
    QCOMPARE(namesOf(sortTranscriptions(files, FileListSort{column, direction})), expected);
}

void TestFileBrowser::toggleOrSet()
{
    using C = FileListSortColumn;
    using D = FileListSortDirection;
    // The default order is source, ascending.
    const FileListSort initial;
    QCOMPARE(initial, (FileListSort{C::source, D::ascending}));
    // Choosing the current column again flips the direction, and doing it twice returns to the
    // start.
    QCOMPARE(initial.toggleOrSet(C::source), (FileListSort{C::source, D::descending}));
    QCOMPARE(initial.toggleOrSet(C::source).toggleOrSet(C::source), initial);
    // A new column always starts descending, whatever the previous direction was.
    QCOMPARE(initial.toggleOrSet(C::size), (FileListSort{C::size, D::descending}));
    QCOMPARE(FileListSort({C::name, D::descending}).toggleOrSet(C::created),
             (FileListSort{C::created, D::descending}));
}

void TestFileBrowser::displayForms()
{
    using namespace FileBrowserRules;
    // Below 1024 bytes the size is shown as plain bytes.
    QCOMPARE(formatSize(0), QStringLiteral("0B"));
    QCOMPARE(formatSize(1023), QStringLiteral("1023B"));
    QCOMPARE(formatSize(1024), QStringLiteral("1KB"));
    // 10 × 1024 + 100 = 10340 bytes, which is 10.1 KB and is shown as whole kilobytes, "10KB".
    QCOMPARE(formatSize(10 * 1024 + 100), QStringLiteral("10KB"));
    QCOMPARE(formatSize(1024 * 1024), QStringLiteral("1.0MB"));
    // 3565158 / 1048576 = 3.39999…, which rounds to one decimal as "3.4MB".
    QCOMPARE(formatSize(3565158), QStringLiteral("3.4MB"));
    // The year is padded to four digits and seconds are dropped.
    QCOMPARE(formatCreated(QDateTime(QDate(987, 1, 2), QTime(3, 4))), QStringLiteral("0987-01-02 03:04"));
    QCOMPARE(formatCreated(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59))),
             QStringLiteral("2025-12-31 23:59"));
}

void TestFileBrowser::listPaneWidth_data()
{
    QTest::addColumn<double>("stored"); // -1: none
    QTest::addColumn<double>("browser");
    QTest::addColumn<double>("drag");
    QTest::addColumn<double>("expected");
    // With nothing stored, the list takes a third of the browser's width.
    QTest::addRow("a third") << -1.0 << 1000.0 << 0.0 << 1000.0 / 3.0;
    // Drags are clamped to between 250 pixels and 60 % of the browser width, here 600.
    QTest::addRow("dragged right stops at 60 %%") << -1.0 << 1000.0 << 5000.0 << 600.0;
    QTest::addRow("dragged left stops at 250") << -1.0 << 1000.0 << -5000.0 << 250.0;
    QTest::addRow("stored") << 420.0 << 1000.0 << 0.0 << 420.0;
    // A stored 700 in a 1000-pixel browser is still capped at 600.
    QTest::addRow("stored, window now narrower") << 700.0 << 1000.0 << 0.0 << 600.0;
    // At 300 pixels a third is 100, and the 250 minimum would leave almost no preview. The 60 %
    // cap wins, giving 180.
    QTest::addRow("narrow browser keeps its preview") << -1.0 << 300.0 << 0.0 << 180.0;
}

void TestFileBrowser::listPaneWidth()
{
    QFETCH(double, stored);
    QFETCH(double, browser);
    QFETCH(double, drag);
    QFETCH(double, expected);
    const auto storedWidth = stored < 0 ? std::nullopt : std::optional<double>(stored);
    const double width = FileBrowserRules::listPaneWidth(storedWidth, browser);
    // The drag is applied with a delta of 0 as well, so every row passes through the same clamp.
    QCOMPARE(FileBrowserRules::draggedListPaneWidth(width, drag, browser), expected);
}

void TestFileBrowser::renameInput_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");
    // Blank input, including input that is only spaces, asks for a name.
    QTest::addRow("empty") << ""
                           << "Please enter a file name";
    QTest::addRow("spaces") << "   "
                            << "Please enter a file name";
    // A colon, a slash or a star is rejected.
    QTest::addRow("colon") << "Part 1: intro"
                           << "Invalid characters in file name";
    QTest::addRow("slash") << "../x"
                           << "Invalid characters in file name";
    QTest::addRow("star") << "a*"
                          << "Invalid characters in file name";
    // Spaces around a name are allowed; renameNow later turns this input into Meeting-notes.txt.
    QTest::addRow("fine") << " Meeting notes "
                          << "";
}

void TestFileBrowser::renameInput()
{
    QFETCH(QString, typed);
    QFETCH(QString, error);
    // No error gives nullopt, which value_or turns into the empty string the "fine" row expects.
    QCOMPARE(FileBrowserRules::renameInputError(typed).value_or(QString()), error);
}

void TestFileBrowser::listShowsPendingRecordingsThenSortedTranscripts()
{
    TemporaryHome home;
    const Files files(home);
    Browser browser;
    QTRY_COMPARE(browser.view->listStatus(), FileBrowserViewModel::ListStatus::Ready);
    // Five rows: one pending recording and four transcripts. recording_a.wav is not listed because
    // liveA names it, and recording_x.wav is not listed either.
    QTRY_COMPARE(browser.list()->count(), 5);
    // The pending recording first; the transcribed and the cut-off one are not listed.
    QCOMPARE(browser.rowPaths(),
             (QStringList{files.pending, files.liveB, files.notes, files.liveA, files.upload}));
    const QModelIndex pendingRow = browser.list()->index(0);
    QCOMPARE(pendingRow.data(FileList::KindRole).toInt(), int(FileList::RowKind::PendingRecording));
    QCOMPARE(pendingRow.data(FileList::NameRole).toString(), QStringLiteral("recording_p.wav"));
    // A pending recording's source type is "Orphaned File", and a transcript from the Files folder
    // is "Upload".
    QCOMPARE(pendingRow.data(FileList::SourceTypeRole).toString(), QStringLiteral("Orphaned File"));
    // A transcript without a date stamp is shown by its bare stem.
    QCOMPARE(browser.list()->index(2).data(FileList::NameRole).toString(), QStringLiteral("notes"));
    QCOMPARE(browser.list()->index(4).data(FileList::SourceTypeRole).toString(), QStringLiteral("Upload"));

    // Sorting moves transcripts only.
    browser.view->sortBy(FileBrowserViewModel::SortColumn::Name);
    QCOMPARE(browser.view->sortColumn(), FileBrowserViewModel::SortColumn::Name);
    QVERIFY(!browser.view->sortAscending());
    QCOMPARE(browser.rowPaths(),
             (QStringList{files.pending, files.upload, files.liveB, files.liveA, files.notes}));
    browser.view->sortBy(FileBrowserViewModel::SortColumn::Name);
    QVERIFY(browser.view->sortAscending());
    QCOMPARE(browser.rowPaths(),
             (QStringList{files.pending, files.notes, files.liveA, files.liveB, files.upload}));
}

void TestFileBrowser::selectionShowsTheTranscriptWithItsHeader()
{
    TemporaryHome home;
    const Files files(home);
    Browser browser;
    QTRY_COMPARE(browser.list()->count(), 5);
    QVERIFY(!browser.preview()->hasSelection());

    browser.view->select(files.liveA);
    QCOMPARE(browser.view->selectedPath(), files.liveA);
    QVERIFY(browser.list()->index(browser.list()->rowOf(files.liveA)).data(FileList::SelectedRole).toBool());
    QTRY_COMPARE(browser.preview()->contentStatus(), ContentPreviewModel::ContentStatus::Ready);
    // The preview's name drops the date stamp.
    QCOMPARE(browser.preview()->displayName(), QStringLiteral("recording_a"));
    QCOMPARE(browser.preview()->body(), QStringLiteral("alpha text"));
    // A Live transcript counts as dictation, and its source is the recording it names.
    QVERIFY(browser.preview()->isDictation());
    QCOMPARE(browser.preview()->sourceName(), QStringLiteral("recording_a.wav"));
    // Three header entries, with Date first and the source name as the third value.
    const QVariantList header = browser.preview()->headerEntries();
    QCOMPARE(header.size(), 3);
    QCOMPARE(header[0].toMap().value("key").toString(), QStringLiteral("Date"));
    QCOMPARE(header[2].toMap().value("value").toString(), QStringLiteral("recording_a.wav"));
    browser.preview()->copyContent();
    // Copying copies the whole file, header included, not only the body.
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8(readBytes(files.liveA)));
    QCOMPARE(browser.lastMessage(), QStringLiteral("Copied to clipboard"));

    // An imported file's transcript: its source is plain text.
    browser.view->select(files.upload);
    QTRY_COMPARE(browser.preview()->body(), QStringLiteral("upload text"));
    QVERIFY(!browser.preview()->isDictation());
    // Selecting another file clears the selection mark on the previous row.
    QVERIFY(!browser.list()->index(browser.list()->rowOf(files.liveA)).data(FileList::SelectedRole).toBool());
}

void TestFileBrowser::renameAndDelete()
{
    TemporaryHome home;
    const Files files(home);
    Browser browser;
    QTRY_COMPARE(browser.list()->count(), 5);
    browser.view->select(files.liveA);

    // The name is trimmed and its space becomes a hyphen, giving Meeting-notes.txt in the same
    // folder.
    awaitTask(browser.view->renameNow(files.liveA, QStringLiteral(" Meeting notes ")));
    const QString renamed = home.root() + QStringLiteral("/Live/Meeting-notes.txt");
    QVERIFY(QFileInfo::exists(renamed));
    QCOMPARE(browser.lastMessage(), QStringLiteral("File renamed"));
    // The selection follows the file to its new path.
    QCOMPARE(browser.view->selectedPath(), renamed);
    QTRY_VERIFY(browser.list()->rowOf(renamed) >= 0);
    QTRY_COMPARE(browser.preview()->displayName(), QStringLiteral("Meeting-notes"));

    // This name maps to the same file name, which now exists, so the rename fails with an error
    // and liveB is left where it was.
    awaitTask(browser.view->renameNow(files.liveB, QStringLiteral("Meeting notes")));
    QCOMPARE(browser.messages.last().text,
             QStringLiteral("Failed to rename: Exception: File already exists: Meeting-notes.txt"));
    QVERIFY(browser.messages.last().isError);
    QVERIFY(QFileInfo::exists(files.liveB));

    // false deletes the transcript without its recording.
    awaitTask(browser.view->removeNow(renamed, false));
    QVERIFY(!QFileInfo::exists(renamed));
    QCOMPARE(browser.lastMessage(), QStringLiteral("File deleted"));
    // A deletion message stays for 4000 ms.
    QCOMPARE(browser.messages.last().milliseconds, 4000);
    // Deleting the selected file clears both the selection and the preview.
    QVERIFY(!browser.preview()->hasSelection());
    QCOMPARE(browser.view->selectedPath(), QString());
    // Its recording has no transcript any more: it waits again.
    QTRY_COMPARE(browser.rowPaths().mid(0, 2), (QStringList{files.pending, files.transcribed}));
}

void TestFileBrowser::deleteTranscriptWithItsRecording_data()
{
    // Each row combines the transcript's source line, the check box, and which folder, if any, is
    // made read-only. It also gives what the dialog should offer, what is gone afterwards, the
    // message, and whether the recording then waits for a transcript.
    QTest::addColumn<QString>("source");     // the transcript's "Source" line
    QTest::addColumn<bool>("withRecording"); // the dialog's check box
    QTest::addColumn<QString>("readOnly");   // "", "recordings", "transcripts"
    QTest::addColumn<bool>("offered");       // the dialog shows the check box, checked
    QTest::addColumn<bool>("transcriptGone");
    QTest::addColumn<bool>("recordingGone");
    QTest::addColumn<QString>("message");   // %1: the failing file, %2: the system's reason
    QTest::addColumn<bool>("pendingAfter"); // the recording listed as waiting for a transcript
    // The dialog offers the recording and both files go.
    QTest::newRow("both") << "recording_a.wav" << true << "" << true << true << true
                          << "File and recording deleted" << false;
    // Without the check box only the transcript goes, and recording_a.wav, now named by no
    // transcript, waits.
    QTest::newRow("transcript only") << "recording_a.wav" << false << "" << true << true << false
                                     << "File deleted" << true;
    // recording_a.wav, named by no transcript here, waits throughout.
    QTest::newRow("no recording exists")
        << "recording_gone.wav" << true << "" << false << true << false << "File deleted" << true;
    // With recordings read-only the transcript goes but its recording stays, so the message is an
    // error naming the recording and the recording waits.
    QTest::newRow("the recording cannot be deleted")
        << "recording_a.wav" << true << "recordings" << true << true << false
        << "Failed to delete: FileSystemException: Cannot delete file, path = '%1' (caused by: %2)" << true;
    // With the Live folder read-only the transcript cannot be deleted, so the recording is not
    // touched either and stays paired.
    QTest::newRow("the transcript cannot be deleted: both stay")
        << "recording_a.wav" << true << "transcripts" << true << false << false
        << "Failed to delete: FileSystemException: Cannot delete file, path = '%1' (caused by: %2)" << false;
}

void TestFileBrowser::deleteTranscriptWithItsRecording()
{
    QFETCH(QString, source);
    QFETCH(bool, withRecording);
    QFETCH(QString, readOnly);
    QFETCH(bool, offered);
    QFETCH(bool, transcriptGone);
    QFETCH(bool, recordingGone);
    QFETCH(QString, message);
    QFETCH(bool, pendingAfter);
    TemporaryHome home;
    const Files files(home);
    // The transcript to delete names the row's source. With liveA removed, it is the only
    // transcript that can name recording_a.wav.
    const QString transcript = home.root() + QStringLiteral("/Live/dictation_2025-03-07_09-30.txt");
    writeFile(transcript, transcriptBytes(source, "Live Recording", "dictated"));
    QFile::remove(files.liveA); // the recording's only transcript is the one deleted
    Browser browser;
    QTRY_VERIFY(browser.list()->rowOf(transcript) >= 0);
    // When the source is recording_a.wav it is paired and not listed. When the source names a
    // missing file, recording_a.wav waits from the start.
    QTRY_COMPARE(browser.list()->rowOf(files.transcribed) >= 0, !offered); // paired: not waiting

    const auto question = awaitTask(browser.view->deleteQuestionNow(transcript));
    // The display name drops the date stamp.
    QCOMPARE(question.displayName, QStringLiteral("dictation"));
    QCOMPARE(question.recordingName(), offered ? QStringLiteral("recording_a.wav") : QString());
    // The recording is offered, and checked by default, only when it exists and no other
    // transcript names it.
    QCOMPARE(question.deleteRecordingByDefault(), offered);
    QCOMPARE(question.recordingNote(), QString());

    // The lock lasts until the end of the function, so the folder stays read-only through the
    // deletion and the list checks. failing is the file whose deletion the message will name.
    std::optional<ReadOnlyFolder> locked;
    QString failing;
    if (readOnly == QLatin1String("recordings")) {
        locked.emplace(home.recordings());
        failing = files.transcribed;
    } else if (readOnly == QLatin1String("transcripts")) {
        locked.emplace(home.root() + QStringLiteral("/Live"));
        failing = transcript;
    }
    // Where a folder cannot be made read-only, the test is skipped instead of expecting an error.
    if (locked && !locked->isValid())
        QSKIP("no way to make a folder read-only here");
    if (locked)
        message = message.arg(failing, ReadOnlyFolder::refusal());

    browser.view->select(transcript);
    awaitTask(browser.view->removeNow(transcript, withRecording));
    QCOMPARE(!QFileInfo::exists(transcript), transcriptGone);
    QCOMPARE(!QFileInfo::exists(files.transcribed), recordingGone);
    // Each case shows exactly one message, whether it succeeded, partly succeeded or failed.
    QCOMPARE(browser.messages.size(), 1);
    QCOMPARE(browser.lastMessage(), message);
    QCOMPARE(browser.messages.last().isError, locked.has_value());
    QCOMPARE(browser.messages.last().milliseconds, 4000);
    if (transcriptGone) {
        QCOMPARE(browser.view->selectedPath(), QString());
        QTRY_VERIFY(browser.list()->rowOf(transcript) < 0);
    }
    // What the list shows once read again: a recording left behind waits.
    QTRY_COMPARE(browser.list()->rowOf(files.transcribed) >= 0, pendingAfter);
    QTest::qWait(100);
    QCOMPARE(browser.list()->rowOf(files.transcribed) >= 0, pendingAfter);
    // The unrelated pending recording is never deleted.
    QVERIFY(QFileInfo::exists(files.pending)); // nothing else goes
}

// A recording transcribed again has more than one transcript: deleting one
// of them is no reason to delete it, so the dialog says so and leaves it.
void TestFileBrowser::recordingOtherTranscriptsNeedIsNotTheDefault()
{
    TemporaryHome home;
    const Files files(home);
    // again is written before the browser starts, and third only after the first question has been
    // asked.
    const QString again = home.root() + QStringLiteral("/Live/recording_a_2025-03-07_10-00.txt");
    const QString third = home.root() + QStringLiteral("/Files/recording_a_2025-03-07_11-00.txt");
    writeFile(again, transcriptBytes("recording_a.wav", "Live Recording", "alpha again"));
    Browser browser;
    QTRY_VERIFY(browser.list()->rowOf(again) >= 0);

    // One other transcript gives the singular note, and the recording is offered unchecked.
    auto question = awaitTask(browser.view->deleteQuestionNow(files.liveA));
    QCOMPARE(question.recordingName(), QStringLiteral("recording_a.wav"));
    QVERIFY(!question.deleteRecordingByDefault());
    QCOMPARE(question.recordingNote(), QStringLiteral("Another transcript also comes from this recording."));
    writeFile(third, transcriptBytes("recording_a.wav", "Live Recording", "alpha thrice"));
    // The question is worked out anew on each call, so the third transcript turns the note plural
    // with a count of 2.
    question = awaitTask(browser.view->deleteQuestionNow(files.liveA));
    QCOMPARE(question.recordingNote(), QStringLiteral("2 other transcripts also come from this recording."));
    QCOMPARE(question.source->otherTranscripts, (QStringList{third, again}));

    // askToDelete emits deleteAsked with the path, display name, recording name, note and default
    // check state, in that order.
    QSignalSpy asked(browser.view.get(), &FileBrowserViewModel::deleteAsked);
    browser.view->askToDelete(files.liveA);
    QTRY_COMPARE(asked.count(), 1);
    QCOMPARE(asked.first(),
             (QVariantList{files.liveA, QStringLiteral("recording_a"), QStringLiteral("recording_a.wav"),
                           QStringLiteral("2 other transcripts also come from this recording."), false}));

    // Only the transcript is deleted, and the other transcripts still name the recording.
    awaitTask(browser.view->removeNow(files.liveA, false));
    QVERIFY(QFileInfo::exists(files.transcribed));
    QTRY_VERIFY(browser.list()->rowOf(files.liveA) < 0);
    QTest::qWait(100);
    // The wait lets any reload finish before checking that the recording is still not listed as
    // pending.
    QVERIFY(browser.list()->rowOf(files.transcribed) < 0); // still paired: not waiting
}

void TestFileBrowser::sourceLineMustNameARecordingInTheFolder_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("message");
    // Parent-folder paths, absolute paths and a link that leads out of the recordings folder are
    // all refused as "Recording not found", even though the file behind each of them exists.
    QTest::addRow("parent folders") << "../../.ssh/id_rsa"
                                    << "Recording not found: ../../.ssh/id_rsa";
    QTest::addRow("absolute") << "/etc/passwd"
                              << "Recording not found: /etc/passwd";
    QTest::addRow("link leading out") << "escape.wav"
                                      << "Recording not found: escape.wav";
    // A plain name in the folder that has no file gives "Audio file not found".
    QTest::addRow("missing") << "recording_gone.wav"
                             << "Audio file not found: recording_gone.wav";
}

void TestFileBrowser::sourceLineMustNameARecordingInTheFolder()
{
    QFETCH(QString, source);
    QFETCH(QString, message);
    TemporaryHome home;
    // A file outside the recordings folder, with a symbolic link in that folder named escape.wav
    // that points to it.
    writeFile(home.path() + QStringLiteral("/.ssh/id_rsa"), "secret");
    QDir().mkpath(home.recordings());
    QVERIFY(QFile::link(home.path() + QStringLiteral("/.ssh/id_rsa"),
                        home.recordings() + QStringLiteral("/escape.wav")));
    const QString transcript = home.root() + QStringLiteral("/Live/hostile.txt");
    writeFile(transcript, transcriptBytes(source, "Live Recording", "text"));
    Browser browser;
    QTRY_VERIFY(browser.list()->rowOf(transcript) >= 0);
    browser.view->select(transcript);
    // The preview shows the source line exactly as written.
    QTRY_COMPARE(browser.preview()->sourceName(), source);

    // Play, re-transcribe and reveal each refuse with an error that stays 3000 ms.
    awaitTask(browser.preview()->playSourceNow());
    QCOMPARE(browser.lastMessage(), message);
    QCOMPARE(browser.messages.last().milliseconds, 3000);
    QVERIFY(browser.messages.last().isError);
    awaitTask(browser.preview()->retranscribeNow());
    QCOMPARE(browser.lastMessage(), message);
    awaitTask(browser.preview()->revealSourceNow());
    QCOMPARE(browser.lastMessage(),
             message.replace(QStringLiteral("Audio file"), QStringLiteral("Recording")));
    // After a pause, neither the opener nor the transcriber has been called.
    QTest::qWait(200);
    QVERIFY(!browser.opener.ran());
    QVERIFY(browser.transcriber.calls.isEmpty());
}

void TestFileBrowser::revealAndPlayOpenTheRecording()
{
    TemporaryHome home;
    const Files files(home);
    {
        Browser browser;
        QTRY_VERIFY(browser.list()->rowOf(files.liveA) >= 0);
        browser.view->select(files.liveA);
        QTRY_COMPARE(browser.preview()->sourceName(), QStringLiteral("recording_a.wav"));
        awaitTask(browser.preview()->playSourceNow());
        // Play opens the recording file itself, resolved from the source line in the recordings
        // folder.
        QCOMPARE(browser.opener.arguments(), QStringList{files.transcribed});
    }
    Browser browser;
    QTRY_VERIFY(browser.list()->rowOf(files.liveA) >= 0);
    browser.view->select(files.liveA);
    QTRY_COMPARE(browser.preview()->sourceName(), QStringLiteral("recording_a.wav"));
    // No file manager here: the recordings folder opens.
    awaitTask(browser.preview()->revealSourceNow());
    QCOMPARE(browser.opener.arguments(), QStringList{home.recordings()});
    // Opening the folder counts as success and shows no message.
    QVERIFY(browser.messages.isEmpty());
}

void TestFileBrowser::retranscribeSaysWhatHappened_data()
{
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("isError");
    QTest::addColumn<bool>("stopped");
    // A saved path reports completion.
    QTest::addRow("saved") << "/tmp/new.txt"
                           << ""
                           << "Re-transcription complete" << false << false;
    // A stop by the user is reported without an error.
    QTest::addRow("stopped by the user, its partial text kept")
        << ""
        << ""
        << "Re-transcription stopped" << false << true;
    // A transcriber error is prefixed with "Failed to re-transcribe".
    QTest::addRow("ended in its error state")
        << ""
        << "Transcription failed: Exception: decoder broke"
        << "Failed to re-transcribe: Transcription failed: Exception: decoder broke" << true << false;
    // Neither a path, nor an error, nor a stop counts as a failure of its own.
    QTest::addRow("wrote nothing") << ""
                                   << ""
                                   << "Failed to re-transcribe: No transcript was written" << true << false;
}

void TestFileBrowser::retranscribeSaysWhatHappened()
{
    QFETCH(QString, saved);
    QFETCH(QString, error);
    QFETCH(QString, message);
    QFETCH(bool, isError);
    QFETCH(bool, stopped);
    TemporaryHome home;
    const Files files(home);
    Browser browser;
    // The lambda captures the fetched values by reference. They outlive it, since the
    // transcription is awaited inside this function.
    browser.transcriber.outcome = [&](const QString &) {
        return TranscribeOutcome{saved.isEmpty() ? std::nullopt : std::optional<QString>(saved),
                                 error.isEmpty() ? std::nullopt : std::optional<QString>(error), stopped};
    };
    QTRY_VERIFY(browser.list()->rowOf(files.liveA) >= 0);
    browser.view->select(files.liveA);
    QTRY_COMPARE(browser.preview()->sourceName(), QStringLiteral("recording_a.wav"));
    QSignalSpy running(browser.preview(), &ContentPreviewModel::retranscribingChanged);
    awaitTask(browser.preview()->retranscribeNow());
    // The transcriber is called once, with the recording's full path resolved from the source
    // line.
    QCOMPARE(browser.transcriber.calls, QStringList{files.transcribed});
    QCOMPARE(browser.messages.size(), 1);
    QCOMPARE(browser.lastMessage(), message);
    QCOMPARE(browser.messages.last().isError, isError);
    // Errors stay 3000 ms and other messages 2000 ms.
    QCOMPARE(browser.messages.last().milliseconds, isError ? 3000 : 2000);
    // retranscribingChanged fires twice, once on start and once on finish.
    QCOMPARE(running.count(), 2); // busy while it ran, and no longer
    QVERIFY(!browser.preview()->retranscribing());
}

void TestFileBrowser::pendingTranscribeSelectsTheNewTranscript()
{
    TemporaryHome home;
    const Files files(home);
    Browser browser;
    // What the file transcription holder does for the browser: a "Live"
    // transcript naming the recording, whatever the auto-save setting.
    const QString saved = home.root() + QStringLiteral("/Live/recording_p_2025-03-07_09-30.txt");
    // Writes a Live transcript that names the recording by file name, so the recording is no
    // longer pending, and then reports its path.
    browser.transcriber.outcome = [&](const QString &path) {
        writeFile(saved, transcriptBytes(QFileInfo(path).fileName(), "Live Recording", "pending text"));
        return TranscribeOutcome{saved, std::nullopt};
    };
    QTRY_COMPARE(browser.list()->count(), 5);
    QList<bool> busyMarks;
    // Records every change of the busy mark on any row.
    connect(browser.list(), &FileList::dataChanged, this,
            [&](const QModelIndex &row, const QModelIndex &, const QList<int> &roles) {
                if (roles.contains(FileList::BusyRole))
                    busyMarks.append(row.data(FileList::BusyRole).toBool());
            });
    awaitTask(browser.view->transcribePendingNow(files.pending));
    // The row is marked busy at the start and cleared at the end, with no other marks.
    QCOMPARE(busyMarks, (QList<bool>{true, false})); // a spinner while it ran
    QCOMPARE(browser.transcriber.calls, QStringList{files.pending});
    // Selection moves to the new transcript once it is listed.
    QTRY_COMPARE(browser.view->selectedPath(), saved);
    // The recording's row is gone, since a transcript now names it.
    QVERIFY(browser.list()->rowOf(files.pending) < 0);
    QTRY_COMPARE(browser.preview()->body(), QStringLiteral("pending text"));
    // The selection request is cleared once it has been carried out.
    QCOMPARE(browser.registry->read(pendingTranscriptionSelectionProvider), std::nullopt);
    QVERIFY(browser.messages.isEmpty());
}

void TestFileBrowser::pendingTranscribeFailureKeepsTheRow_data()
{
    QTest::addColumn<TranscribeOutcome>("outcome");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("isError");
    // An error is reported with the prefix "Failed to transcribe".
    QTest::newRow("failed") << TranscribeOutcome{std::nullopt, QStringLiteral("No speech detected")}
                            << "Failed to transcribe: No speech detected" << true;
    // A stop by the user is reported without an error.
    QTest::newRow("stopped by the user")
        << TranscribeOutcome{std::nullopt, std::nullopt, true} << "Transcription stopped" << false;
}

void TestFileBrowser::pendingTranscribeFailureKeepsTheRow()
{
    QFETCH(TranscribeOutcome, outcome);
    QFETCH(QString, message);
    QFETCH(bool, isError);
    TemporaryHome home;
    const Files files(home);
    Browser browser;
    browser.transcriber.outcome = [&](const QString &) { return outcome; };
    QTRY_COMPARE(browser.list()->count(), 5);
    awaitTask(browser.view->transcribePendingNow(files.pending));
    QCOMPARE(browser.lastMessage(), message);
    QCOMPARE(browser.messages.last().isError, isError);
    // The busy mark is cleared even though no transcript was written.
    QVERIFY(!browser.list()->isBusy(files.pending));
    QTest::qWait(100);
    // The recording stays listed as the first row, and nothing is selected.
    QTRY_VERIFY(browser.list()->rowOf(files.pending) == 0);
    QCOMPARE(browser.view->selectedPath(), QString());
}

void TestFileBrowser::dictationTranscriptIsSelectedOnceListed()
{
    TemporaryHome home;
    const Files files(home);
    Browser browser;
    QTRY_COMPARE(browser.list()->count(), 5);
    // A dictation saves its transcript and asks for it to be selected.
    const QString fresh = home.root() + QStringLiteral("/Live/recording_p_2025-03-07_09-20.txt");
    writeFile(fresh, transcriptBytes("recording_p.wav", "Live Recording", "fresh"));
    // Setting the pending selection makes the view select that path once the list shows it, and
    // then reset the provider.
    browser.registry->setState(pendingTranscriptionSelectionProvider, std::optional<QString>(fresh));
    QTRY_COMPARE(browser.view->selectedPath(), fresh);
    QCOMPARE(browser.registry->read(pendingTranscriptionSelectionProvider), std::nullopt);
    QTRY_VERIFY(browser.list()->rowOf(files.pending) < 0); // the recording has its transcript now
}

void TestFileBrowser::listWidthIsStoredAndRestored()
{
    TemporaryHome home;
    QTemporaryDir folder;
    const QString preferences = folder.filePath(QStringLiteral("Quillet.ini"));
    {
        Browser browser(preferences);
        // -1 means no width is stored yet.
        QCOMPARE(browser.view->storedListWidth(), -1.0);
        QCOMPARE(browser.view->listPaneWidth(1000), 1000.0 / 3.0);
        // A third of 1000 plus a drag of 2000 is capped at 600, and the result is stored.
        QCOMPARE(browser.view->dragDivider(1000.0 / 3.0, 2000, 1000), 600.0);
        QCOMPARE(browser.view->storedListWidth(), 600.0);
        // 600 dragged by -80 gives 520, which replaces the stored 600.
        QCOMPARE(browser.view->dragDivider(600, -80, 1000), 520.0);
        // Writes the ini file before the browser is destroyed, so the reads below see it on disk.
        browser.preferences->sync();
    }
    QSettings stored(preferences, QSettings::IniFormat);
    // The width is kept under this key.
    QCOMPARE(stored.value(QStringLiteral("file_browser_list_width")).toDouble(), 520.0);
    Browser again(preferences);
    QCOMPARE(again.view->storedListWidth(), 520.0);
    QCOMPARE(again.view->listPaneWidth(1000), 520.0);
    // With an 800-pixel browser the stored 520 is capped at 60 % of 800, which is 480.
    QCOMPARE(again.view->listPaneWidth(800), 480.0);
}

QTEST_MAIN(TestFileBrowser)
#include "tst_file_browser.moc"
