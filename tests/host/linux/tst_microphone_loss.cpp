// A microphone that is missing, appears later, or goes away mid-dictation,
// on a sound server of the test's own (the harness's is shared): the user
// is told there is none instead of being asked for a permission, the next
// start finds a server or device that came later, and a dictation whose
// microphone vanished keeps what was recorded in a valid WAV file and
// leaves the capture ready for the next start.

#include "features/recording/providers/recording_notifier.h"
#include "host/linux/linux_host.h"
#include "platform/macos/audio_recorder_macos.h"
#include "platform/macos/wav_file_writer_macos.h"
#include "support/await_task.h"
#include "support/file_fixtures.h"
#include "support/private_sound_server.h"
#include "support/scripted_microphone.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <cstring>

namespace {

const QString noMicrophone =
    QStringLiteral("No microphone available. Please connect a microphone and try again.");

// A 16 kHz mono WAV file of a 1 kHz tone at half scale.
void writeTone(const QString &path, int milliseconds)
{
    const QByteArray wav = toneWavBytes(milliseconds);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(wav);
}

int peak(const QByteArray &pcm)
{
    int loudest = 0;
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
        loudest = std::max(loudest, std::abs(int(qFromLittleEndian<qint16>(pcm.constData() + i))));
    return loudest;
}

qint64 wavBytesIn(const QString &folder)
{
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.wav")});
    return files.isEmpty() ? 0 : files.first().size();
}

} // namespace

class TestMicrophoneLoss : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void missingMicrophoneIsSaidAndFoundLater();
    void lostMidDictationKeepsTheRecording_data();
    void lostMidDictationKeepsTheRecording();

private:
    std::shared_ptr<RecordingNotifier> recordingInto(const QString &folder);

    QTemporaryDir m_folder;
    QString m_tone;
    ChannelMessenger m_messenger;
    LinuxHost m_host;
    PrivateSoundServer m_server;
};

void TestMicrophoneLoss::initTestCase()
{
    m_tone = m_folder.filePath(QStringLiteral("tone.wav"));
    writeTone(m_tone, 3000);
    qputenv("PULSE_SERVER", m_server.address().toUtf8());
    m_host.install(m_messenger);
}

void TestMicrophoneLoss::cleanup()
{
    m_server.stop();
}

std::shared_ptr<RecordingNotifier> TestMicrophoneLoss::recordingInto(const QString &folder)
{
    SettingsState settings;
    settings.autoIncreaseVolume = false;
    settings.recordingAudioDirectory = folder;
    return std::make_shared<RecordingNotifier>(
        std::make_shared<AudioRecorderMacOS>(m_messenger), std::make_shared<NoDetector>(),
        std::make_shared<WavFileWriterMacOS>(),
        [settings]() -> QCoro::Task<SettingsState> { co_return SettingsState(settings); });
}

void TestMicrophoneLoss::missingMicrophoneIsSaidAndFoundLater()
{
    QTemporaryDir folder;
    AudioRecorderMacOS recorder(m_messenger);
    const auto notifier = recordingInto(folder.path());

    // No sound server at all, then a server with no microphone: nothing to
    // grant, and a start says what is missing.
    for (const bool serverRuns : {false, true}) {
        if (serverRuns)
            QVERIFY(m_server.start(false));
        QCOMPARE(awaitTask(recorder.checkMicrophonePermission()), QStringLiteral("noMicrophone"));
        QCOMPARE(errorOf(recorder.start({false})),
                 QStringLiteral("AudioRecorderException: ") + noMicrophone +
                     QStringLiteral(" (caused by: PlatformException(DEVICE_NOT_AVAILABLE, No audio input "
                                    "device))"));
        QVERIFY(!recorder.isRecording());
        awaitTask(notifier->startRecording());
        QCOMPARE(notifier->state().status, RecordingStatus::error);
        QCOMPARE(notifier->state().errorMessage, noMicrophone);
    }

    // Plugged in: the next start records it, without a restart.
    QVERIFY(m_server.addMicrophone());
    QCOMPARE(awaitTask(recorder.checkMicrophonePermission()), QStringLiteral("authorized"));
    awaitTask(notifier->startRecording());
    QCOMPARE(notifier->state().status, RecordingStatus::recording);
    m_server.play(m_tone);
    QTRY_VERIFY_WITH_TIMEOUT(wavBytesIn(folder.path()) > 44 + 32000, 10000);
    const QString path = awaitTask(notifier->stopRecording());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(peak(file.readAll().mid(44)) > 4000);
}

void TestMicrophoneLoss::lostMidDictationKeepsTheRecording_data()
{
    QTest::addColumn<bool>("serverStops");
    QTest::newRow("the microphone is unplugged") << false;
    QTest::newRow("the sound server stops") << true;
}

void TestMicrophoneLoss::lostMidDictationKeepsTheRecording()
{
    QFETCH(bool, serverStops);
    QTemporaryDir folder;
    QVERIFY(m_server.start());
    const auto notifier = recordingInto(folder.path());
    awaitTask(notifier->startRecording());
    QCOMPARE(notifier->state().status, RecordingStatus::recording);
    m_server.play(m_tone);
    QTRY_VERIFY_WITH_TIMEOUT(wavBytesIn(folder.path()) > 44 + 32000, 10000);

    if (serverStops)
        m_server.stop();
    else
        QVERIFY(m_server.removeMicrophone());

    // Told at once, still recording until the dictation is finished.
    QTRY_COMPARE_WITH_TIMEOUT(notifier->state().errorMessage,
                              QStringLiteral("Recording cut short: the microphone was disconnected"), 5000);
    QCOMPARE(notifier->state().status, RecordingStatus::recording);
    QVERIFY(!m_host.audio().isCapturing());

    const QString path = awaitTask(notifier->stopRecording());
    QCOMPARE(notifier->state().status, RecordingStatus::completed);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray wav = file.readAll();
    QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 4), quint32(wav.size() - 8));
    QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 40), quint32(wav.size() - 44));
    QVERIFY2(wav.size() - 44 >= 32000, qPrintable(QString::number(wav.size())));
    QVERIFY(peak(wav.mid(44)) > 4000);

    // Back again: the next start captures; nothing says it is still running.
    if (serverStops)
        QVERIFY(m_server.start());
    else
        QVERIFY(m_server.addMicrophone());
    QTemporaryDir next;
    const auto again = recordingInto(next.path());
    awaitTask(again->startRecording());
    QCOMPARE(again->state().status, RecordingStatus::recording);
    QVERIFY(m_host.audio().isCapturing());
    m_server.play(m_tone);
    QTRY_VERIFY_WITH_TIMEOUT(wavBytesIn(next.path()) > 44 + 6400, 10000);
    awaitTask(again->stopRecording());
    QCOMPARE(again->state().status, RecordingStatus::completed);
}

QTEST_GUILESS_MAIN(TestMicrophoneLoss)
#include "tst_microphone_loss.moc"
