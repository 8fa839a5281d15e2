// Capture on the harness's real sound server: speech played into the virtual
// microphone comes back through the host and the recorder, every frame in
// order, with levels, ending in silence; quiet input is raised when asked.

#include "features/recording/providers/recording_notifier.h"
#include "host/linux/linux_host.h"
#include "platform/macos/audio_recorder_macos.h"
#include "platform/macos/wav_file_writer_macos.h"
#include "support/await_task.h"
#include "support/file_fixtures.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <cstring>

namespace {

struct Take {
    QByteArray audio;
    QByteArray frames;
    QList<double> levels;
};

int peak(const QByteArray &pcm);

// A 16 kHz mono WAV file of a 1 kHz tone at half scale.
void writeTone(const QString &path, int milliseconds)
{
    const QByteArray wav = toneWavBytes(milliseconds);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(wav), wav.size());
}

// Where loud audio begins and how much of it there is, in 10 ms windows.
struct Loudness {
    int onsetMs = -1;
    int loudMs = 0;
};

Loudness loudness(const QByteArray &pcm)
{
    Loudness result;
    for (qsizetype start = 0; start + 320 <= pcm.size(); start += 320) {
        if (peak(pcm.mid(start, 320)) <= 4000)
            continue;
        if (result.onsetMs < 0)
            result.onsetMs = int(start / 32);
        result.loudMs += 10;
    }
    return result;
}

// Plays `file` into the virtual microphone and waits for it to end.
bool playToTheEnd(const QString &file)
{
    QProcess player;
    player.start(QStringLiteral("paplay"),
                 {QStringLiteral("--device=") + qEnvironmentVariable("QUILLET_TEST_SINK"), file});
    return player.waitForFinished(30000) && player.exitCode() == 0;
}

int peak(const QByteArray &pcm)
{
    int loudest = 0;
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
        loudest = std::max(loudest, std::abs(int(qFromLittleEndian<qint16>(pcm.constData() + i))));
    return loudest;
}

} // namespace

class TestAudioCapture : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // First: the first capture after the sound server starts is the one that lost audio.
    void toneRightAfterTheStartIsKept();
    void speechComesBackWhole();
    void quietInputIsRaisedWhenAsked();
    void dictationLandsInAValidWavFile();
    void aToneAfterThePressIsKeptThoughTheStartComesLater();
    void theQuarterSecondAfterTheStopIsKept();
    void aPressWithNoStartClosesTheMicrophone();

private:
    Take record(bool raiseQuietInput, int playbackVolume);
    // A recording holder on the real microphone that writes into `folder`.
    std::shared_ptr<RecordingNotifier> recordingInto(const QString &folder);

    QTemporaryDir m_folder;
    QString m_speech;
    double m_speechSeconds = 0;
    ChannelMessenger m_messenger;
    LinuxHost m_host;
};

void TestAudioCapture::initTestCase()
{
    m_speech = m_folder.filePath(QStringLiteral("speech.wav"));
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), m_speech,
                                               QStringLiteral("Quillet writes down what you say, offline.")});
    QVERIFY(espeak.waitForFinished(20000));
    QCOMPARE(espeak.exitCode(), 0);
    QFile file(m_speech);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.read(44);
    const quint32 rate = qFromLittleEndian<quint32>(header.constData() + 24);
    m_speechSeconds = double(file.size() - 44) / (rate * 2);
    QVERIFY(m_speechSeconds > 1.0);
    m_host.install(m_messenger);
}

Take TestAudioCapture::record(bool raiseQuietInput, int playbackVolume)
{
    Take take;
    AudioRecorderMacOS recorder(m_messenger);
    connect(&recorder, &AudioRecorder::audioFrame, this,
            [&](const QByteArray &frame) { take.frames += frame; });
    connect(&recorder, &AudioRecorder::volumeChanged, this, [&](double level) { take.levels.append(level); });
    if (awaitTask(recorder.checkMicrophonePermission()) != QLatin1String("authorized"))
        return take;
    awaitTask(recorder.start({raiseQuietInput}));
    QProcess player;
    player.start(QStringLiteral("paplay"),
                 {QStringLiteral("--device=") + qEnvironmentVariable("QUILLET_TEST_SINK"),
                  QStringLiteral("--volume=%1").arg(playbackVolume), m_speech});
    player.waitForFinished(30000);
    QTest::qWait(300);
    take.audio = awaitTask(recorder.stop());
    QTest::qWait(50); // the last frame notices are already queued before the answer
    return take;
}

void TestAudioCapture::speechComesBackWhole()
{
    const Take take = record(false, 65536);
    QVERIFY(!take.audio.isEmpty());
    const double seconds = take.audio.size() / 32000.0;
    QVERIFY2(seconds >= m_speechSeconds, qPrintable(QString::number(seconds)));
    QVERIFY2(peak(take.audio) > 3000, "speech, not silence");
    QCOMPARE(take.frames, take.audio); // every chunk, in order, nothing after the stop
    QVERIFY(std::any_of(take.levels.begin(), take.levels.end(), [](double level) { return level > 0.01; }));
    QCOMPARE(take.levels.last(), 0.0);
    QVERIFY(!m_host.audio().isCapturing());
}

void TestAudioCapture::quietInputIsRaisedWhenAsked()
{
    const int quiet = 30400; // about -20 dB: the server's volume scale is cubic
    const Take plain = record(false, quiet);
    const Take raised = record(true, quiet);
    QVERIFY(peak(plain.audio) > 500);
    QVERIFY2(peak(raised.audio) > 2 * peak(plain.audio),
             qPrintable(QStringLiteral("%1 vs %2").arg(peak(raised.audio)).arg(peak(plain.audio))));
}

std::shared_ptr<RecordingNotifier> TestAudioCapture::recordingInto(const QString &folder)
{
    class NoDetector : public VoiceActivityDetector {
    public:
        void reset() override {}
        void dispose() override {}
    };
    SettingsState settings;
    settings.autoIncreaseVolume = false;
    settings.recordingAudioDirectory = folder;
    return std::make_shared<RecordingNotifier>(
        std::make_shared<AudioRecorderMacOS>(m_messenger), std::make_shared<NoDetector>(),
        std::make_shared<WavFileWriterMacOS>(),
        [settings]() -> QCoro::Task<SettingsState> { co_return SettingsState(settings); });
}

void TestAudioCapture::dictationLandsInAValidWavFile()
{
    QTemporaryDir folder;
    const auto notifier = recordingInto(folder.path());
    awaitTask(notifier->startRecording());
    QProcess player;
    player.start(QStringLiteral("paplay"),
                 {QStringLiteral("--device=") + qEnvironmentVariable("QUILLET_TEST_SINK"), m_speech});
    QVERIFY(player.waitForFinished(30000));
    QTest::qWait(300);
    QVERIFY(notifier->state().duration && notifier->state().duration->count() >= m_speechSeconds * 1000);

    const QString path = awaitTask(notifier->stopRecording());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray wav = file.readAll();
    QCOMPARE(wav.left(4), QByteArray("RIFF"));
    QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 4), quint32(wav.size() - 8));
    QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 24), 16000u);
    QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 40), quint32(wav.size() - 44));
    const QByteArray data = wav.mid(44);
    QVERIFY2(data.size() / 32000.0 >= m_speechSeconds, qPrintable(QString::number(data.size())));
    QVERIFY2(peak(data) > 3000, "speech, not silence");
}

void TestAudioCapture::toneRightAfterTheStartIsKept()
{
    // The first word follows the start press at once: the microphone must
    // deliver from the moment recording starts, not a second later.
    QTemporaryDir folder;
    const QString tone = folder.filePath(QStringLiteral("tone.wav"));
    writeTone(tone, 400);
    const auto notifier = recordingInto(folder.path());
    awaitTask(notifier->startRecording());
    QCOMPARE(notifier->state().status, RecordingStatus::recording);
    QTest::qWait(100);
    QProcess player;
    player.start(QStringLiteral("paplay"),
                 {QStringLiteral("--device=") + qEnvironmentVariable("QUILLET_TEST_SINK"), tone});
    QVERIFY(player.waitForFinished(30000));
    QTest::qWait(300);
    const QString path = awaitTask(notifier->stopRecording());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll().mid(44);
    const Loudness tone400 = loudness(data);
    const QString found = QStringLiteral("%1 ms of the 400 ms tone from %2 ms on, in %3 ms of audio")
                              .arg(tone400.loudMs)
                              .arg(tone400.onsetMs)
                              .arg(data.size() / 32);
    QVERIFY2(tone400.loudMs >= 380, qPrintable(found));
    // Played 100 ms after the start: it is where it was played, not behind
    // audio from before the press.
    QVERIFY2(tone400.onsetMs >= 50 && tone400.onsetMs <= 600, qPrintable(found));
}

// The press opens the microphone; the application's start (file, settings)
// follows later. A tone that begins 50 ms after the press and is over before
// the start still lands whole in the recording's file.
void TestAudioCapture::aToneAfterThePressIsKeptThoughTheStartComesLater()
{
    QTemporaryDir folder;
    const QString tone = folder.filePath(QStringLiteral("tone.wav"));
    writeTone(tone, 400);
    const auto notifier = recordingInto(folder.path());
    m_host.audio().arm();
    QVERIFY(m_host.audio().isArmed());
    QTest::qWait(50);
    QVERIFY(playToTheEnd(tone));
    QTest::qWait(300);
    awaitTask(notifier->startRecording());
    QVERIFY(!m_host.audio().isArmed());
    QTest::qWait(200);
    const QString path = awaitTask(notifier->stopRecording());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll().mid(44);
    const Loudness found = loudness(data);
    QVERIFY2(
        found.loudMs >= 380,
        qPrintable(
            QStringLiteral("%1 ms of the 400 ms tone from %2 ms on").arg(found.loudMs).arg(found.onsetMs)));
    QVERIFY(found.onsetMs >= 40);
}

// Stopped the moment the tone is heard: the microphone still listens for a
// quarter of a second, so the recording holds far more than that moment.
void TestAudioCapture::theQuarterSecondAfterTheStopIsKept()
{
    QTemporaryDir folder;
    const QString tone = folder.filePath(QStringLiteral("tone.wav"));
    writeTone(tone, 800);
    Take take;
    AudioRecorderMacOS recorder(m_messenger);
    bool loud = false;
    connect(&recorder, &AudioRecorder::audioFrame, this, [&](const QByteArray &frame) {
        take.frames += frame;
        loud = loud || peak(frame) > 4000;
    });
    awaitTask(recorder.start({false}));
    QProcess player;
    player.start(QStringLiteral("paplay"),
                 {QStringLiteral("--device=") + qEnvironmentVariable("QUILLET_TEST_SINK"), tone});
    QVERIFY(QTest::qWaitFor([&] { return loud; }, 10000));
    take.audio = awaitTask(recorder.stop());
    QVERIFY(player.waitForFinished(30000));
    const Loudness found = loudness(take.audio);
    QVERIFY2(found.loudMs >= 200, qPrintable(QStringLiteral("%1 ms of tone").arg(found.loudMs)));
    QVERIFY(!m_host.audio().isCapturing());
}

void TestAudioCapture::aPressWithNoStartClosesTheMicrophone()
{
    m_host.audio().arm();
    QVERIFY(m_host.audio().isArmed());
    QVERIFY(QTest::qWaitFor([&] { return !m_host.audio().isArmed(); },
                            int(AudioCaptureHost::armedFor.count()) + 3000));
    // Nothing of it leaks into the next recording's start.
    QVERIFY(!m_host.audio().isCapturing());
}

QTEST_GUILESS_MAIN(TestAudioCapture)
#include "tst_audio_capture.moc"
