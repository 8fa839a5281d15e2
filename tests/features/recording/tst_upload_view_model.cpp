// The drop zone, the progress row and the upload's error banner as the page
// model gives them to QML, over the real upload holder: the drop rules and
// their messages, the three looks, the step texts, the stop button, the
// file dialog round trip, and the error kept until the next run or a dismissal.

#include "features/recording/controllers/home_page_view_model.h"
#include "features/recording/controllers/upload_view_model.h"
#include "features/upload/upload_fixture.h"
#include "support/log_capture.h"

#include <QSignalSpy>

namespace {

// Tests the upload view model, and the home page model that embeds it, over UploadFixture's upload
// holder. Each test builds its own fixture and model, feeds drops, browse clicks and dialog
// answers, and watches the noticeShown and fileDialogRequested signals, the fixture's published
// upload states, the transcription stub's call count and files on disk. To look at a run in
// progress, a test sets the stub's held flag with holdAt naming the call, waits for waiting,
// checks the model, then clears held so the run can finish. noDictation gives the page two
// recording actions that finish at once, so only the upload drives the page.
HomePageViewModel::RecordingActions noDictation()
{
    return {[]() -> QCoro::Task<> { co_return; }, []() -> QCoro::Task<> { co_return; }};
}

QList<QUrl> urls(const QStringList &paths)
{
    // File URLs, the form a QML drop or file dialog hands over.
    QList<QUrl> list;
    for (const QString &path : paths)
        list.append(QUrl::fromLocalFile(path));
    return list;
}

} // namespace

class TestUploadViewModel : public QObject {
    Q_OBJECT

private slots:
    void dropRules_data();
    void dropRules();
    void looksFollowDraggingAndWork();
    void progressRowFollowsTheRun();
    void clickOpensTheDialogAndRunsTheChoice();
    void errorStaysUntilTheNextRunOrADismissal();
    void textThatCannotBeKeptIsShownWithWhy_data();
    void textThatCannotBeKeptIsShownWithWhy();
    void pageWaitsForTheUpload();
};

void TestUploadViewModel::dropRules_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<QString>("notice"); // "%dir" stands for the files' folder, lower-cased
    // The extension is matched regardless of case.
    QTest::newRow("upper-case extension") << QStringList{"talk.MP3"} << true << "";
    QTest::newRow("wav") << QStringList{"talk.wav"} << true << "";
    QTest::newRow("other format") << QStringList{"talk.ogg"} << false
                                  << "Unsupported format: .ogg. Use: wav, mp3, flac";
    // With no dot in the name, the notice shows the whole lower-cased path after a dot in place of
    // an extension.
    QTest::newRow("no dot at all") << QStringList{"NOTES"} << false
                                   << "Unsupported format: .%dir/notes. Use: wav, mp3, flac";
    QTest::newRow("two files") << QStringList{"a.wav", "b.wav"} << false
                               << "Please drop only one file at a time";
    // An empty drop starts nothing and shows no notice.
    QTest::newRow("nothing") << QStringList{} << false << "";
}

void TestUploadViewModel::dropRules()
{
    QFETCH(QStringList, names);
    QFETCH(bool, starts);
    QFETCH(QString, notice);
    UploadFixture f;
    UploadViewModel model(*f.registry);
    QSignalSpy notices(&model, &UploadViewModel::noticeShown);
    QStringList paths;
    for (const QString &name : names)
        paths.append(f.folder.path() + QStringLiteral("/") + name);

    // Entering sets dragging and any drop clears it, whether or not a run starts.
    model.dragEntered();
    QVERIFY(model.dragging());
    model.drop(urls(paths));
    QVERIFY(!model.dragging());
    // Something is published only when a run started.
    QCOMPARE(f.published.isEmpty(), !starts);
    if (starts) {
        QCOMPARE(f.published.first().status, UploadStatus::loading);
        QCOMPARE(f.published.first().fileName, names.first());
    }
    if (notice.isEmpty()) {
        QCOMPARE(notices.count(), 0);
    } else {
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.first().at(0).toString(),
                 QString(notice).replace(QStringLiteral("%dir"), f.folder.path().toLower()));
        // Every notice carries 3000 as its second argument.
        QCOMPARE(notices.first().at(1).toInt(), 3000);
    }
    QTRY_VERIFY(!f.state().isBusy()); // a started run ends (it fails: no such file)
}

void TestUploadViewModel::looksFollowDraggingAndWork()
{
    UploadFixture f;
    UploadViewModel model(*f.registry);
    QCOMPARE(model.zoneLook(), UploadViewModel::ZoneLook::Idle);
    QCOMPARE(model.zoneText(), QStringLiteral("Drop audio file or click to browse"));
    QCOMPARE(model.zoneIcon(), QStringLiteral("uploadFile"));
    model.dragEntered();
    QCOMPARE(model.zoneLook(), UploadViewModel::ZoneLook::DragOver);
    QCOMPARE(model.zoneText(), QStringLiteral("Drop to transcribe"));
    QCOMPARE(model.zoneIcon(), QStringLiteral("download"));
    model.dragExited();
    QCOMPARE(model.zoneLook(), UploadViewModel::ZoneLook::Idle);

    const QString path = f.audio(QStringLiteral("a.wav"));
    QVERIFY(writeWav(path, 2.0));
    // The first transcription call is held so the run stays busy.
    f.whisper->holdAt = 0;
    f.whisper->held = true;
    model.drop(urls({path}));
    QTRY_VERIFY(f.whisper->waiting);
    QCOMPARE(model.zoneLook(), UploadViewModel::ZoneLook::Busy);
    QCOMPARE(model.zoneText(), QStringLiteral("Drop audio file or click to browse"));
    // Busy: no highlight, no drop, no dialog.
    model.dragEntered();
    QCOMPARE(model.zoneLook(), UploadViewModel::ZoneLook::Busy);
    QVERIFY(!model.dragging());
    QSignalSpy dialogs(&model, &UploadViewModel::fileDialogRequested);
    model.drop(urls({path}));
    model.browse();
    QTest::qWait(50);
    QCOMPARE(dialogs.count(), 0);
    f.whisper->held = false;
    QTRY_COMPARE(f.state().status, UploadStatus::completed);
    // The drop and browse made while busy started nothing: still one transcription call.
    QCOMPARE(f.whisper->calls, 1);
    QCOMPARE(model.zoneLook(), UploadViewModel::ZoneLook::Idle);
}

void TestUploadViewModel::progressRowFollowsTheRun()
{
    UploadFixture f;
    UploadViewModel model(*f.registry);
    QStringList texts;
    // Each distinct status text is recorded in order, skipping repeats, so steps too brief to poll
    // for can still be checked.
    connect(&model, &UploadViewModel::changed, &model, [&] {
        if (texts.isEmpty() || texts.last() != model.statusText())
            texts.append(model.statusText());
    });
    const QString path = f.audio(QStringLiteral("talk.wav"));
    // The 60-second file gives three chunks in the expected texts; holdAt 1 pauses on the second.
    QVERIFY(writeWav(path, 60.0));
    const QString longText = QString(60, QLatin1Char('x'));
    f.whisper->answers = {{longText, 0.8}};
    f.whisper->holdAt = 1;
    f.whisper->held = true;

    model.drop(urls({path}));
    QTRY_VERIFY_WITH_TIMEOUT(f.whisper->waiting, 20000);
    QCOMPARE(model.statusText(), QStringLiteral("Transcribing chunk 2 of 3"));
    QVERIFY(model.showsStop());
    // The 60-character answer is cut to 50 characters plus "...".
    QCOMPARE(model.partialLine(), QString(50, QLatin1Char('x')) + QStringLiteral("..."));
    QVERIFY(model.progress() > 0.3 && model.progress() < 1.0);
    QVERIFY(texts.contains(QStringLiteral("Loading talk.wav...")));
    QVERIFY(texts.contains(QStringLiteral("Converting audio...")));
    QVERIFY(texts.contains(QStringLiteral("Transcribing chunk 1 of 3")));

    // Stop is pressed while the second call is held; the run ends cancelled after those two calls,
    // with no third.
    model.stop();
    f.whisper->held = false;
    QTRY_COMPARE(f.state().status, UploadStatus::cancelled);
    QCOMPARE(f.whisper->calls, 2);
    // Once cancelled, the status text, stop button and partial line are all cleared.
    QCOMPARE(model.statusText(), QString());
    QVERIFY(!model.showsStop());
    QCOMPARE(model.partialLine(), QString());

    // A short file: no chunks, and no stop button that could not stop it.
    const QString shortPath = f.audio(QStringLiteral("short.wav"));
    QVERIFY(writeWav(shortPath, 3.0));
    // holdAt takes the running call count, so the next call, the first for this file, is the one
    // held.
    f.whisper->holdAt = f.whisper->calls;
    f.whisper->held = true;
    model.drop(urls({shortPath}));
    QTRY_VERIFY(f.whisper->waiting);
    QCOMPARE(model.statusText(), QStringLiteral("Transcribing..."));
    // A short file shows a plain status and no stop button.
    QVERIFY(!model.showsStop());
    f.whisper->held = false;
    QTRY_COMPARE(f.state().status, UploadStatus::completed);
}

void TestUploadViewModel::clickOpensTheDialogAndRunsTheChoice()
{
    UploadFixture f;
    UploadViewModel model(*f.registry);
    // The name ends in .wav, so the earlier .flac part does not decide the format.
    const QString path = f.audio(QStringLiteral("chosen.flac.wav"));
    QVERIFY(writeWav(path, 2.0));
    int asked = 0;
    bool choose = false;
    // The handler answers the dialog at once, either with the file or with a rejection.
    connect(&model, &UploadViewModel::fileDialogRequested, &model, [&] {
        ++asked;
        if (choose)
            model.fileDialogAccepted(QUrl::fromLocalFile(path));
        else
            model.fileDialogRejected();
    });
    LogCapture log;
    // Before any choice the dialog opens in the home folder.
    QCOMPARE(model.dialogFolder(), QUrl::fromLocalFile(QDir::homePath()));

    model.browse();
    QTRY_COMPARE(asked, 1);
    QTest::qWait(50);
    // A rejected dialog publishes no upload state.
    QVERIFY(f.published.isEmpty()); // closed without a choice: nothing happens

    choose = true;
    model.browse();
    QTRY_COMPARE(f.state().status, UploadStatus::completed);
    QCOMPARE(asked, 2);
    QCOMPARE(f.state().fileName, QStringLiteral("chosen.flac.wav"));
    QVERIFY(log.contains(QStringLiteral("Selected file from picker: chosen.flac.wav")));
    QCOMPARE(model.nameFilters(), QStringList{QStringLiteral("Audio files (*.wav *.mp3 *.flac)")});
    // The dialog opens next time where this file was.
    QCOMPARE(model.dialogFolder(), QUrl::fromLocalFile(f.folder.path()));
}

void TestUploadViewModel::errorStaysUntilTheNextRunOrADismissal()
{
    UploadFixture f;
    UploadViewModel model(*f.registry);
    // The file is never written, so the run fails with file not found.
    const QString missing = f.audio(QStringLiteral("gone.mp3"));
    model.drop(urls({missing}));
    QTRY_COMPARE(f.state().status, UploadStatus::error);
    QCOMPARE(model.errorMessage(), QStringLiteral("File not found. Please select a valid audio file."));
    // The error is still shown after a wait, with no dismissal.
    QTest::qWait(100);
    QVERIFY(!model.errorMessage().isEmpty());
    model.dismissError();
    QCOMPARE(model.errorMessage(), QString());

    // The next failure shows again; a good run takes it away.
    model.drop(urls({missing}));
    QTRY_VERIFY(!model.errorMessage().isEmpty());
    const QString good = f.audio(QStringLiteral("good.wav"));
    QVERIFY(writeWav(good, 2.0));
    model.drop(urls({good}));
    QCOMPARE(model.errorMessage(), QString()); // gone as soon as the next run starts
    QTRY_COMPARE(f.state().status, UploadStatus::completed);
    QCOMPARE(model.errorMessage(), QString());
}

void TestUploadViewModel::textThatCannotBeKeptIsShownWithWhy_data()
{
    QTest::addColumn<QString>("inTheWay"); // what stands where the app writes
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("transcripts");
    QTest::addColumn<QString>("historyRows");
    QTest::newRow("transcripts folder is a file")
        << "Transcriptions" << 2.0 << "Transcript not saved: " << 0 << "1";
    QTest::newRow("transcripts folder is a file, long file")
        << "Transcriptions" << 40.0 << "Transcript not saved: " << 0 << "1";
    QTest::newRow("history is a folder") << ".history.db" << 2.0 << "Not saved in the history: " << 1 << "";
    QTest::newRow("history is damaged")
        << ".history.db damaged" << 2.0
        << "The history database was damaged: it was kept as .history.db.broken-" << 1 << "1";
}

// The text stays on screen with a banner that says what it could not be
// kept in and why, until the user dismisses it.
void TestUploadViewModel::textThatCannotBeKeptIsShownWithWhy()
{
    QFETCH(QString, inTheWay);
    QFETCH(double, seconds);
    QFETCH(QString, message);
    QFETCH(int, transcripts);
    QFETCH(QString, historyRows);
    UploadFixture f;
    UploadViewModel model(*f.registry);
    // Blockers go under the fixture's home, in the Quillet folder the app writes to.
    const QString quillet = f.home() + QStringLiteral("/Quillet/");
    QVERIFY(QDir().mkpath(quillet));
    // A folder named .history.db stands where the database file should be.
    if (inTheWay == QLatin1String(".history.db")) {
        QVERIFY(QDir().mkpath(quillet + inTheWay));
    } else {
        // Only the first word is the file name, so ".history.db damaged" writes a text file where
        // the database is expected.
        QFile blocker(quillet + inTheWay.section(QLatin1Char(' '), 0, 0));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("not what the app expects here\n");
    }
    const QString path = f.audio(QStringLiteral("talk.wav"));
    QVERIFY(writeWav(path, seconds));

    model.drop(urls({path}));
    // The run still counts as completed even though keeping the text failed.
    QTRY_VERIFY_WITH_TIMEOUT(f.state().status == UploadStatus::completed, 20000);
    QVERIFY2(model.errorMessage().startsWith(message), qPrintable(model.errorMessage()));
    // The model shows the same text as the upload state.
    QCOMPARE(f.state().errorMessage, model.errorMessage());
    QCOMPARE(f.transcripts().size(), transcripts);
    // The history row count is checked only for rows that give one.
    if (!historyRows.isEmpty())
        QCOMPARE(f.history(QStringLiteral("SELECT count(*) FROM transcriptions")), historyRows);
    // The text itself is still on the page.
    QCOMPARE(f.transcription().status, TranscriptionStatus::completed);
    QVERIFY(!f.transcription().transcribedText.value_or(QString()).isEmpty());
    model.dismissError();
    QCOMPARE(model.errorMessage(), QString());
}

void TestUploadViewModel::pageWaitsForTheUpload()
{
    UploadFixture f;
    // An authorized microphone lets the page offer Start once idle.
    f.microphone->permission = QStringLiteral("authorized");
    HomePageViewModel page(*f.registry, noDictation());
    QVERIFY(page.upload());
    QTRY_COMPARE(page.primaryAction(), HomePageViewModel::PrimaryAction::Start);
    const QString path = f.audio(QStringLiteral("a.wav"));
    QVERIFY(writeWav(path, 2.0));
    f.whisper->holdAt = 0;
    f.whisper->held = true;
    page.upload()->drop(urls({path}));
    QTRY_VERIFY(f.whisper->waiting);
    QVERIFY(page.uploadBusy());
    QVERIFY(page.showsUploadProgress());
    // While the upload runs, the page offers no primary action and disables settings.
    QCOMPARE(page.primaryAction(), HomePageViewModel::PrimaryAction::None);
    QVERIFY(!page.settingsEnabled());
    f.whisper->held = false;
    QTRY_VERIFY(!page.uploadBusy());
    QCOMPARE(page.primaryAction(), HomePageViewModel::PrimaryAction::Start);
    // The page shows the text the transcription stub returned.
    QCOMPARE(page.transcribedText(), QStringLiteral("word0"));
}

QTEST_MAIN(TestUploadViewModel)
#include "tst_upload_view_model.moc"
