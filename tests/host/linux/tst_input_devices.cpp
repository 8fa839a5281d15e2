// The sound server's inputs through the host: a second virtual microphone
// added to the harness's PulseAudio shows in the list beside the default one,
// a recording takes the chosen input and nothing else, and a chosen input
// that has gone records from the default one.

#include "host/linux/linux_host.h"
#include "platform/macos/audio_input_devices_macos.h"
#include "platform/macos/audio_recorder_macos.h"
#include "support/await_task.h"
#include "support/log_capture.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// The null sink the second microphone listens to; its name also goes to pactl and paplay as a
// device.
const QString secondSink = QStringLiteral("quillet_second_sink");
const QString secondMic = QStringLiteral("quillet_second_mic");

// Runs pactl and returns its trimmed output, or an empty string when it fails to finish within 10
// seconds or exits non-zero. For load-module that output is the new module's index, which cleanup
// later unloads.
QString pactl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Largest absolute sample in little-endian 16-bit PCM, read two bytes at a time. The loop's i + 1
// bound skips a trailing odd byte. For example, bytes 0x00 0x80 read as -32768 and give 32768.
int peak(const QByteArray &pcm)
{
    int loudest = 0;
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
        loudest = std::max(loudest, std::abs(int(qFromLittleEndian<qint16>(pcm.constData() + i))));
    return loudest;
}

} // namespace

class TestInputDevices : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void listsTheInputsDefaultFirst();
    void recordsFromTheChosenInputOnly_data();
    void recordsFromTheChosenInputOnly();
    void goneInputRecordsFromTheDefault();

private:
    // What `device` hears while speech plays into `sink`.
    QByteArray record(const std::optional<QString> &device, const QString &sink);

    // Holds the spoken WAV file for the whole run.
    QTemporaryDir m_folder;
    QString m_speech;
    // Module indexes in load order. Cleanup unloads them in reverse, so the remap source goes
    // before the sink it reads from.
    QStringList m_modules;
    QProcess m_keepAlive;
    // Declared before m_host, so the host is destroyed first; members go in reverse order of
    // declaration.
    ChannelMessenger m_messenger;
    LinuxHost m_host;
};

void TestInputDevices::initTestCase()
{
    m_speech = m_folder.filePath(QStringLiteral("speech.wav"));
    // The test needs the spoken file, so a non-zero exit from espeak-ng fails the setup.
    QCOMPARE(QProcess::execute(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), m_speech,
                                                             QStringLiteral("Which microphone hears this?")}),
             0);
    // A second microphone, the way a USB headset would appear.
    const QString sink = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                QStringLiteral("sink_name=") + secondSink, QStringLiteral("rate=16000"),
                                QStringLiteral("channels=1"), QStringLiteral("format=s16le")});
    // An empty answer means pactl failed, and the source below needs this sink.
    QVERIFY(!sink.isEmpty());
    m_modules.append(sink);
    const QString source =
        pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
               QStringLiteral("source_name=") + secondMic,
               QStringLiteral("master=") + secondSink + QStringLiteral(".monitor"),
               QStringLiteral("source_properties=device.description=Second_test_microphone")});
    QVERIFY(!source.isEmpty());
    m_modules.append(source);
    // As the harness does for its own sink: an idle null sink hands its
    // monitor's audio over late and in large blocks, which no microphone does.
    m_keepAlive.start(QStringLiteral("pacat"),
                      {QStringLiteral("--playback"), QStringLiteral("--raw"),
                       QStringLiteral("--format=s16le"), QStringLiteral("--rate=16000"),
                       QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20"),
                       QStringLiteral("--device=") + secondSink, QStringLiteral("/dev/zero")});
    // The host is installed only once the second microphone and its feed exist.
    QVERIFY(m_keepAlive.waitForStarted());
    m_host.install(m_messenger);
}

void TestInputDevices::cleanupTestCase()
{
    // The feed into the second sink is stopped before any module is unloaded.
    m_keepAlive.kill();
    m_keepAlive.waitForFinished();
    for (auto module = m_modules.crbegin(); module != m_modules.crend(); ++module)
        pactl({QStringLiteral("unload-module"), *module});
}

void TestInputDevices::listsTheInputsDefaultFirst()
{
    AudioInputDevicesMacOS inputs(m_messenger);
    QList<AudioInputDevice> devices;
    // The sound server announces the new source to Qt shortly.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            devices = awaitTask(inputs.listInputDevices());
            return std::any_of(devices.begin(), devices.end(),
                               [](const AudioInputDevice &device) { return device.id == secondMic; });
        }(),
        10000);
    // With the default first, its id and description are checked on the first entry.
    QCOMPARE(devices.first().id, QStringLiteral("quillet_mic")); // the server's default
    QCOMPARE(devices.first().description, QStringLiteral("Quillet_virtual_microphone"));
    const auto second = std::find_if(devices.begin(), devices.end(),
                                     [](const AudioInputDevice &device) { return device.id == secondMic; });
    QCOMPARE(second->description, QStringLiteral("Second_test_microphone"));
    // A set as large as the list means no input is listed twice.
    QSet<QString> ids;
    for (const AudioInputDevice &device : devices)
        ids.insert(device.id);
    QCOMPARE(ids.size(), devices.size());
}

// Starts a recording on the given input (nullopt for the default) and plays the speech into sink,
// waiting up to 30 seconds. It then waits 300 ms more so the tail reaches the recorder before stop
// returns the captured audio.
QByteArray TestInputDevices::record(const std::optional<QString> &device, const QString &sink)
{
    AudioRecorderMacOS recorder(m_messenger);
    awaitTask(recorder.start({false, device}));
    QProcess player;
    player.start(QStringLiteral("paplay"), {QStringLiteral("--device=") + sink, m_speech});
    player.waitForFinished(30000);
    QTest::qWait(300);
    return awaitTask(recorder.stop());
}

void TestInputDevices::recordsFromTheChosenInputOnly_data()
{
    QTest::addColumn<bool>("chooseSecond");
    QTest::addColumn<bool>("playIntoSecond");
    QTest::addColumn<bool>("heard");
    // Speech is expected in a row only when the chosen input is the one listening to the sink it
    // is played into.
    QTest::newRow("second chosen, speech into it") << true << true << true;
    QTest::newRow("second chosen, speech into the default") << true << false << false;
    QTest::newRow("default, speech into the second") << false << true << false;
    QTest::newRow("default, speech into it") << false << false << true;
}

void TestInputDevices::recordsFromTheChosenInputOnly()
{
    QFETCH(bool, chooseSecond);
    QFETCH(bool, playIntoSecond);
    QFETCH(bool, heard);
    LogCapture log;
    const QByteArray audio = record(chooseSecond ? std::optional<QString>(secondMic) : std::nullopt,
                                    playIntoSecond ? secondSink : qEnvironmentVariable("QUILLET_TEST_SINK"));
    // Without at least 32000 bytes of audio, a low peak could come from too short a capture rather
    // than from the wrong input.
    QVERIFY(audio.size() > 32000);
    // The thresholds are far apart, 3000 for speech heard and 300 for silence, so small noise
    // cannot flip a row. The failure message shows the measured peak.
    if (heard)
        QVERIFY2(peak(audio) > 3000, qPrintable(QString::number(peak(audio))));
    else
        QVERIFY2(peak(audio) < 300, qPrintable(QString::number(peak(audio))));
    // The recorder logs which input it opened, which shows it is the chosen one or the server's
    // default.
    QVERIFY(log.contains(QStringLiteral("Recording from input: ") +
                         (chooseSecond ? secondMic : QStringLiteral("quillet_mic"))));
}

void TestInputDevices::goneInputRecordsFromTheDefault()
{
    LogCapture log;
    // No input has this id, so the recorder has to fall back to the default input, which the
    // speech is played into.
    const QByteArray audio =
        record(QStringLiteral("alsa_input.usb-unplugged-headset"), qEnvironmentVariable("QUILLET_TEST_SINK"));
    QVERIFY2(peak(audio) > 3000, qPrintable(QString::number(peak(audio))));
    // The fallback must be logged as a warning that names the missing id.
    QVERIFY(log.contains(QStringLiteral("Chosen input device is gone, recording from the default input: "
                                        "alsa_input.usb-unplugged-headset"),
                         LogLevel::warning));
}

QTEST_MAIN(TestInputDevices)
#include "tst_input_devices.moc"
