// The recording state holder over a scripted microphone and the real WAV
// writer: transitions, the waveform, start and stop with their failures, and
// the three mended faults (an error stops the microphone, a replaced holder
// keeps what was written, stopping keeps the last frames).

#include "features/recording/providers/recording_notifier.h"
#include "platform/macos/wav_file_writer_macos.h"
#include "support/await_task.h"
#include "support/scripted_microphone.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Tests a recording state holder driven by a scripted microphone that writes through the real WAV
// writer into a temporary folder. The helpers build alternating-sign PCM tones and read back a
// file's bytes after its 44-byte header. The Fixture wires the microphone, a NoDetector, the
// writer and a settings coroutine that points the recording folder at the temporary directory.
// Data-driven tests check the transition table and the waveform reduction. The rest drive
// startRecording, frame delivery, stopRecording, reset and dispose through awaitTask and errorOf,
// then inspect state() and the .wav files on disk; each test builds its own Fixture.
QByteArray tone(int samples, qint16 amplitude = 8000)
{
    // Two bytes per 16-bit sample, so tone(200) is 400 bytes and tone(16000) is 32000.
    QByteArray pcm(samples * 2, '\0');
    for (int i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(i % 2 ? amplitude : qint16(-amplitude), pcm.data() + 2 * i);
    return pcm;
}

QByteArray dataOf(const QString &wav)
{
    QFile file(wav);
    // The first 44 bytes are dropped as the WAV header; a file that cannot be opened yields an
    // empty array, so a comparison fails instead of reading garbage.
    return file.open(QIODevice::ReadOnly) ? file.readAll().mid(44) : QByteArray();
}

struct Fixture {
    // QTemporaryDir deletes the folder and everything written into it when the Fixture goes out of
    // scope.
    QTemporaryDir folder;
    std::shared_ptr<ScriptedMicrophone> microphone = std::make_shared<ScriptedMicrophone>();
    std::shared_ptr<WavFileWriterMacOS> writer = std::make_shared<WavFileWriterMacOS>();
    std::shared_ptr<RecordingNotifier> notifier;

    Fixture()
    {
        // Captured by value in the lambda, so every settings request returns this same folder.
        SettingsState settings;
        settings.recordingAudioDirectory = folder.path();
        notifier = std::make_shared<RecordingNotifier>(
            microphone, std::make_shared<NoDetector>(), writer,
            [settings]() -> QCoro::Task<SettingsState> { co_return settings; });
    }
    // Counts only .wav entries, which is how the tests tell whether a recording file exists.
    QStringList files() const { return QDir(folder.path()).entryList({QStringLiteral("*.wav")}); }
};

} // namespace

class TestRecordingNotifier : public QObject {
    Q_OBJECT

private slots:
    void transitions_data();
    void transitions();
    void waveform_data();
    void waveform();

    void recordsFramesIntoTheFile();
    void startTwiceIsANoOp();
    void startFailureSaysWhy_data();
    void startFailureSaysWhy();
    void illegalStepsChangeNothing();
    void tooShortStopDeletesTheFile();
    void permission_data();
    void permission();
    void writeErrorStopsTheMicrophone();
    void replacedHolderKeepsWhatWasWritten();
    void startAfterCompletedResetsFirst();
};

void TestRecordingNotifier::transitions_data()
{
    QTest::addColumn<RecordingStatus>("from");
    QTest::addColumn<RecordingStatus>("to");
    QTest::addColumn<bool>("allowed");
    using S = RecordingStatus;
    // Every ordered pair of the five statuses becomes a row, 25 in all.
    const QList<S> all{S::idle, S::recording, S::processing, S::completed, S::error};
    const QList<QPair<S, S>> forward{{S::idle, S::recording},
                                     {S::recording, S::processing},
                                     {S::processing, S::completed},
                                     {S::completed, S::idle},
                                     {S::error, S::idle}};
    for (S from : all) {
        for (S to : all) {
            // A step is allowed if it stays put, goes to error from anywhere, or is one of the
            // five forward steps; idle to processing is refused, recording to error is allowed.
            const bool allowed = from == to || to == S::error || forward.contains({from, to});
            QTest::addRow("%s to %s", qPrintable(recordingStatusToString(from)),
                          qPrintable(recordingStatusToString(to)))
                << from << to << allowed;
        }
    }
}

void TestRecordingNotifier::transitions()
{
    QFETCH(RecordingStatus, from);
    QFETCH(RecordingStatus, to);
    QFETCH(bool, allowed);
    QCOMPARE(RecordingStateValidator::canTransition(from, to), allowed);
    // The check and the throwing validator must agree: it throws exactly when canTransition says
    // no.
    bool threw = false;
    try {
        RecordingStateValidator::validateTransition(QStringLiteral("test"), from, to);
    } catch (const StateError &) {
        threw = true;
    }
    QCOMPARE(threw, !allowed);
}

void TestRecordingNotifier::waveform_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<double>>("first");
    // Bytes 00 80 read little-endian are -32768, which divided by 32768 gives -1.0; the third,
    // unpaired byte gives no value.
    QTest::newRow("odd byte ignored") << QByteArray("\x00\x80\x01", 3) << 1 << QList<double>{-1.0};
    // 7fff is 32767, so the top value stays just under 1.0, while 8000 maps to exactly -1.0.
    QTest::newRow("extremes") << QByteArray("\xff\x7f\x00\x80", 4) << 2
                              << QList<double>{32767 / 32768.0, -1.0};
    // At 200 samples the output length equals the input, so values come back one per sample.
    QTest::newRow("200 samples unchanged")
        << tone(200) << 200 << QList<double>{-8000 / 32768.0, 8000 / 32768.0};
    // 201 samples: buckets of 1.005; bucket 0 holds sample 0 (min), bucket 1 sample 1 (max).
    QByteArray ramp(201 * 2, '\0');
    for (int i = 0; i < 201; ++i)
        qToLittleEndian<qint16>(qint16(i * 100 - 10000), ramp.data() + 2 * i);
    QTest::newRow("201 samples reduced") << ramp << 200 << QList<double>{-10000 / 32768.0, -9900 / 32768.0};
}

void TestRecordingNotifier::waveform()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, size);
    QFETCH(QList<double>, first);
    const QList<double> values = waveformOf(frame);
    QCOMPARE(values.size(), size);
    QCOMPARE(values.mid(0, first.size()), first);
    // Only frames over 400 bytes (more than 200 samples) are reduced, so only then are the trough
    // and peak pairs checked.
    if (frame.size() > 400) {
        for (int i = 2; i < values.size(); i += 2) // troughs and peaks alternate
            QVERIFY(values[i] <= values[i + 1]);
    }
}

void TestRecordingNotifier::recordsFramesIntoTheFile()
{
    Fixture f;
    awaitTask(f.notifier->startRecording());
    QCOMPARE(f.notifier->state().status, RecordingStatus::recording);
    // No path is published while recording; it appears only once the recording completes.
    QVERIFY(!f.notifier->state().recordingFilePath);
    f.microphone->deliver(tone(16000));
    // 16000 delivered samples reduce to 200 waveform values; QTRY polls because the frame is
    // handled through the event loop.
    QTRY_VERIFY(f.notifier->state().audioSamples && f.notifier->state().audioSamples->size() == 200);
    emit f.microphone->volumeChanged(0.4);
    QCOMPARE(f.notifier->state().volumeLevel, 0.4);
    f.microphone->lastFrames = tone(800, 1234); // arrives while the recorder stops

    const QString path = awaitTask(f.notifier->stopRecording());

    QCOMPARE(f.notifier->state().status, RecordingStatus::completed);
    QCOMPARE(f.notifier->state().recordingFilePath, std::optional<QString>(path));
    // The volume level drops back to zero once the recording completes.
    QCOMPARE(f.notifier->state().volumeLevel, 0.0);
    QCOMPARE(dataOf(path), tone(16000) + tone(800, 1234)); // the last frames too
}

void TestRecordingNotifier::startTwiceIsANoOp()
{
    Fixture f;
    awaitTask(f.notifier->startRecording());
    // A second start must leave startedAt untouched and open no second file.
    const auto startedAt = f.notifier->state().startedAt;
    awaitTask(f.notifier->startRecording());
    QCOMPARE(f.notifier->state().startedAt, startedAt);
    QCOMPARE(f.files().size(), 1);
}

void TestRecordingNotifier::illegalStepsChangeNothing()
{
    Fixture f;
    // Stopping from idle is refused with a StateError naming the idle to processing step it tried.
    QCOMPARE(errorOf(f.notifier->stopRecording()),
             QStringLiteral(
                 "StateError: Invalid state transition: RecordingStatus.idle → RecordingStatus.processing "
                 "(stopRecording (begin))"));
    awaitTask(f.notifier->startRecording());
    const RecordingState recording = f.notifier->state();
    QCOMPARE(errorOf(f.notifier->reset()),
             QStringLiteral(
                 "StateError: Invalid state transition: RecordingStatus.recording → RecordingStatus.idle "
                 "(reset)"));
    // A refused reset leaves the whole state equal to the snapshot taken while recording.
    QCOMPARE(f.notifier->state(), recording);
}

void TestRecordingNotifier::startFailureSaysWhy_data()
{
    QTest::addColumn<bool>("folderBlocked"); // else the microphone refuses
    QTest::addColumn<QString>("message");
    // A plain file at ~/Quillet/Live makes creating the default folder fail; the message shows the
    // path in its ~ form.
    QTest::newRow("recording folder")
        << true << "Failed to start recording: could not create the recording folder ~/Quillet/Live";
    QTest::newRow("microphone") << false << "Failed to start recording: Already recording";
}

void TestRecordingNotifier::startFailureSaysWhy()
{
    QFETCH(bool, folderBlocked);
    QFETCH(QString, message);
    QTemporaryDir home;
    // HOME points at a temporary folder so the default recording folder resolves inside it.
    const QByteArray previousHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    auto microphone = std::make_shared<ScriptedMicrophone>();
    SettingsState settings; // the default folder, under HOME
    if (folderBlocked) {
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("Quillet"))));
        QFile blocker(home.filePath(QStringLiteral("Quillet/Live")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    } else {
        microphone->recording = true; // held by an earlier capture
    }
    auto notifier = std::make_shared<RecordingNotifier>(
        microphone, std::make_shared<NoDetector>(), std::make_shared<WavFileWriterMacOS>(),
        [settings]() -> QCoro::Task<SettingsState> { co_return settings; });
    const QString error = errorOf(notifier->startRecording());
    // HOME is restored before any assertion, since a failing QCOMPARE returns early and would
    // leave it changed.
    qputenv("HOME", previousHome);
    QVERIFY(!error.isEmpty());
    QCOMPARE(notifier->state().status, RecordingStatus::error);
    QCOMPARE(notifier->state().errorMessage, std::optional<QString>(message));
}

void TestRecordingNotifier::tooShortStopDeletesTheFile()
{
    Fixture f;
    awaitTask(f.notifier->startRecording());
    // 100 samples are too few to keep; the thrown error says so while the state message only names
    // the stop failure.
    f.microphone->deliver(tone(100));
    QVERIFY(errorOf(f.notifier->stopRecording()).contains(QStringLiteral("Audio too short")));
    QCOMPARE(f.notifier->state().status, RecordingStatus::error);
    // What failed, and why.
    QCOMPARE(f.notifier->state().errorMessage,
             std::optional<QString>(
                 QStringLiteral("Failed to stop recording: Unexpected error stopping recording")));
    // QTRY because the short file may be deleted after stopRecording returns.
    QTRY_COMPARE(f.files().size(), 0);
}

void TestRecordingNotifier::permission_data()
{
    QTest::addColumn<bool>("granted");
    QTest::addColumn<RecordingStatus>("status");
    QTest::newRow("granted on request") << true << RecordingStatus::idle;
    QTest::newRow("refused") << false << RecordingStatus::error;
}

void TestRecordingNotifier::permission()
{
    QFETCH(bool, granted);
    QFETCH(RecordingStatus, status);
    Fixture f;
    // An undetermined permission makes the start ask for it first; granted returns to idle with an
    // info message, refused ends in error.
    f.microphone->permission = QStringLiteral("notDetermined");
    f.microphone->grantOnRequest = granted;
    awaitTask(f.notifier->startRecording());
    QCOMPARE(f.notifier->state().status, status);
    QCOMPARE(f.notifier->state().infoMessage,
             granted ? std::optional<QString>(QStringLiteral("Permission granted")) : std::nullopt);
    QCOMPARE(f.notifier->state().errorMessage,
             granted ? std::nullopt
                     : std::optional<QString>(QStringLiteral("Microphone permission required")));
    // Either way nothing is captured and no file is created.
    QVERIFY(!f.microphone->recording);
    QCOMPARE(f.files().size(), 0);
}

void TestRecordingNotifier::writeErrorStopsTheMicrophone()
{
    Fixture f;
    awaitTask(f.notifier->startRecording());
    // Five bytes are not a whole number of 16-bit samples.
    f.microphone->deliver(QByteArray(5, '\1')); // an odd frame: the writer refuses it
    QTRY_COMPARE(f.notifier->state().status, RecordingStatus::error);
    QCOMPARE(f.notifier->state().errorMessage, std::optional<QString>(QStringLiteral("File write error")));
    // The microphone is stopped and the partial file removed after a write failure.
    QTRY_VERIFY(!f.microphone->recording);
    QTRY_COMPARE(f.files().size(), 0);

    // The next dictation starts normally instead of meeting "Already recording".
    f.microphone->captured.clear();
    awaitTask(f.notifier->startRecording());
    QCOMPARE(f.notifier->state().status, RecordingStatus::recording);
}

void TestRecordingNotifier::replacedHolderKeepsWhatWasWritten()
{
    Fixture f;
    awaitTask(f.notifier->startRecording());
    // 32000 samples are 64000 bytes; the short wait lets them reach the writer before dispose.
    f.microphone->deliver(tone(32000));
    QTest::qWait(20);

    f.notifier->dispose(); // what the registry does when a setting rebuilds the holder

    QTRY_VERIFY(!f.microphone->recording);
    QTRY_COMPARE(f.files().size(), 1);
    const QString path = f.folder.filePath(f.files().first());
    // After dispose the file keeps all 64000 data bytes, in delivery order.
    QTRY_COMPARE(dataOf(path).size(), 64000);
    QCOMPARE(dataOf(path), tone(32000));
}

void TestRecordingNotifier::startAfterCompletedResetsFirst()
{
    Fixture f;
    awaitTask(f.notifier->startRecording());
    f.microphone->deliver(tone(4000));
    const QString first = awaitTask(f.notifier->stopRecording());
    f.microphone->captured.clear();
    QTest::qWait(5); // a new file name

    awaitTask(f.notifier->startRecording());

    QCOMPARE(f.notifier->state().status, RecordingStatus::recording);
    QVERIFY(QFile::exists(first)); // the finished file stays
    // The completed file and the new recording's file both exist.
    QCOMPARE(f.files().size(), 2);
}

QTEST_GUILESS_MAIN(TestRecordingNotifier)
#include "tst_recording_notifier.moc"
