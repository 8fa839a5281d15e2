// The dictations left without their text by a quit, a logout or a crash:
// the list that keeps them (exact, private, written whole) and their
// transcription at the next start through the real file transcription,
// transcript files and history, with a scripted recogniser.

#include "features/upload/upload_fixture.h"
#include "features/workflow/controllers/pending_dictation_recovery.h"

#include <QFileInfo>

class TestPendingDictationRecovery : public QObject {
    Q_OBJECT

private slots:
    void listKeepsEachRecordingOnceAndPrivately();
    void eachListedRecordingIsTranscribedOnce();
    void recordingThatFailsIsNotTriedAgain();
};

void TestPendingDictationRecovery::listKeepsEachRecordingOnceAndPrivately()
{
    QTemporaryDir folder;
    const QString listPath = folder.filePath(QStringLiteral("state/.pending-dictations"));
    PendingDictations pending(listPath);
    const QString first = folder.filePath(QStringLiteral("one.wav"));
    const QString second = folder.filePath(QStringLiteral("two.wav"));
    for (const QString &path : {first, second})
        QVERIFY(writeWav(path, 0.1));

    QVERIFY(pending.add(first));
    QVERIFY(pending.add(second));
    QVERIFY(pending.add(first)); // listed once
    QCOMPARE(PendingDictations(listPath).recordings(), (QStringList{first, second}));
    QCOMPARE(QFileInfo(listPath).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());

    // A recording deleted meanwhile is not offered; stray lines are ignored.
    QVERIFY(QFile::remove(first));
    QFile list(listPath);
    QVERIFY(list.open(QIODevice::Append));
    list.write("relative/path.wav\n\n");
    list.close();
    QCOMPARE(pending.recordings(), QStringList{second});
    QVERIFY(pending.remove(second));
    QCOMPARE(pending.recordings(), QStringList());
    pending.forgetMissing();
    QVERIFY(!QFile::exists(listPath)); // nothing left: no file
}

void TestPendingDictationRecovery::eachListedRecordingIsTranscribedOnce()
{
    SettingsState settings;
    settings.autoSaveMode = AutoSaveMode::none; // the only copy of the text: saved all the same
    UploadFixture f(settings);
    QVERIFY(f.settingsLoaded);
    auto pending =
        std::make_shared<PendingDictations>(f.home() + QStringLiteral("/Quillet/.pending-dictations"));
    const QStringList recordings = {f.audio(QStringLiteral("recording_a.wav")),
                                    f.audio(QStringLiteral("recording_b.wav"))};
    for (const QString &path : recordings) {
        QVERIFY(writeWav(path, 2.0));
        QVERIFY(pending->add(path));
    }
    QVERIFY(pending->add(f.audio(QStringLiteral("deleted.wav"))));

    PendingDictationRecovery recovery(pending, PendingDictationRecovery::throughUpload(f.upload()));
    QCOMPARE(awaitTask(recovery.run()), 2);

    const QStringList saved = f.transcripts(QStringLiteral("Live"));
    QCOMPARE(saved.size(), 2);
    QStringList sources;
    for (const QString &name : saved) {
        QFile file(f.home() + QStringLiteral("/Quillet/Transcriptions/Live/") + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (const QString &recording : recordings) {
            if (text.contains(QFileInfo(recording).fileName()))
                sources.append(recording);
        }
    }
    std::sort(sources.begin(), sources.end());
    QCOMPARE(sources, recordings);
    QCOMPARE(f.whisper->calls, 2);
    QVERIFY(!QFile::exists(pending->listPath()));
    QCOMPARE(
        PendingDictationRecovery::message(2),
        QStringLiteral("2 dictations left unfinished when Quillet last quit were transcribed and saved"));

    // Nothing listed any more: a second start transcribes nothing.
    QCOMPARE(awaitTask(recovery.run()), 0);
    QCOMPARE(f.whisper->calls, 2);
}

void TestPendingDictationRecovery::recordingThatFailsIsNotTriedAgain()
{
    UploadFixture f;
    auto pending =
        std::make_shared<PendingDictations>(f.home() + QStringLiteral("/Quillet/.pending-dictations"));
    const QString recording = f.audio(QStringLiteral("recording_c.wav"));
    QVERIFY(writeWav(recording, 2.0));
    QVERIFY(pending->add(recording));
    f.whisper->answers = {{QString(), 0.0, true}};

    PendingDictationRecovery recovery(pending, PendingDictationRecovery::throughUpload(f.upload()));
    QCOMPARE(awaitTask(recovery.run()), 0);
    QCOMPARE(f.state().status, UploadStatus::error);
    QCOMPARE(pending->recordings(), QStringList());
    QVERIFY(QFile::exists(recording)); // still there to try by hand
    QCOMPARE(f.transcripts(QStringLiteral("Live")), QStringList());
}

QTEST_GUILESS_MAIN(TestPendingDictationRecovery)
#include "tst_pending_dictation_recovery.moc"
