// The recorder over a scripted host: start and stop with every failure and
// message, the format checks, the final silent level, errors from the host,
// and the permission fall-backs.

#include "platform/macos/audio_recorder_macos.h"
#include "support/await_task.h"
#include "support/fake_host.h"
#include "support/log_capture.h"

#include <QtTest>

namespace {

// The channel every scripted answer, scripted failure and app call below is keyed on; `callsTo`
// only finds the recorder's calls when the recorder uses this same name.
const QString audio = QStringLiteral("com.quillet.macos/audio");

} // namespace

class TestAudioRecorder : public QObject {
    Q_OBJECT

private slots:
    void startFailures_data();
    void startFailures();
    void startTwiceSendsNothingTheSecondTime();
    void stopChecksTheAudio_data();
    void stopChecksTheAudio();
    void stopWithoutStartIsRefused();
    void hostErrorStopsTheRecordingQuietly();
    void framesAndLevelsReachListeners();
    void permissionFallbacks_data();
    void permissionFallbacks();
};

// An empty code makes the host answer startRecording with the reply column, and any other code
// makes it fail with that code and the message "host says no". A false reply and no reply at all
// give the same wrapped "platform returned false" error. PERMISSION_DENIED and
// DEVICE_NOT_AVAILABLE get their own advice text, and any other code keeps the host's message.
void TestAudioRecorder::startFailures_data()
{
    QTest::addColumn<QString>("code"); // empty: answer with the value below
    QTest::addColumn<QVariant>("reply");
    QTest::addColumn<QString>("error");
    QTest::newRow("started") << QString() << QVariant(true) << "no error";
    QTest::newRow("false") << QString() << QVariant(false)
                           << "AudioRecorderException: Unexpected error starting recording (caused by: "
                              "AudioRecorderException: Failed to start recording - platform returned false)";
    QTest::newRow("no value")
        << QString() << QVariant()
        << "AudioRecorderException: Unexpected error starting recording (caused by: "
           "AudioRecorderException: Failed to start recording - platform returned false)";
    QTest::newRow("permission")
        << "PERMISSION_DENIED" << QVariant()
        << "AudioRecorderException: Microphone permission denied. Please enable microphone "
           "access in System Preferences → Security & Privacy → Privacy → Microphone (caused "
           "by: PlatformException(PERMISSION_DENIED, host says no))";
    QTest::newRow("no device")
        << "DEVICE_NOT_AVAILABLE" << QVariant()
        << "AudioRecorderException: No microphone available. Please connect a microphone and "
           "try again. (caused by: PlatformException(DEVICE_NOT_AVAILABLE, host says no))";
    QTest::newRow("other host error")
        << "BUSY" << QVariant()
        << "AudioRecorderException: Failed to start recording: host says no (caused by: "
           "PlatformException(BUSY, host says no))";
}

// Runs each start outcome from the table, then checks what the recorder sent to the host.
void TestAudioRecorder::startFailures()
{
    QFETCH(QString, code);
    QFETCH(QVariant, reply);
    QFETCH(QString, error);
    ChannelMessenger messenger;
    FakeHost host(messenger);
    // Only one of the two scripts is set per row, so the recorder sees exactly the outcome that
    // row describes.
    if (code.isEmpty())
        host.answer(audio, QStringLiteral("startRecording"), reply);
    else
        host.fail(audio, QStringLiteral("startRecording"), code, QStringLiteral("host says no"));
    AudioRecorderMacOS recorder(messenger);

    // `{true}` reaches the host as autoIncreaseVolume; 16000 Hz, one channel and pcm16 are sent
    // whatever the caller passes.
    QCOMPARE(errorOf(recorder.start({true})), error);
    // The recording flag is set only on success, so every failing row must leave isRecording
    // false.
    QCOMPARE(recorder.isRecording(), error == QLatin1String("no error"));
    // `first()` is valid for every row because start reaches the host once whether it then
    // succeeds or fails.
    const QVariantMap sent = host.callsTo(audio, QStringLiteral("startRecording")).first().arguments.toMap();
    QCOMPARE(
        sent,
        QVariantMap(
            {{"sampleRate", 16000}, {"channels", 1}, {"format", "pcm16"}, {"autoIncreaseVolume", true}}));
}

// A second start is refused inside the recorder, so the host still has only the single call from
// the first start.
void TestAudioRecorder::startTwiceSendsNothingTheSecondTime()
{
    ChannelMessenger messenger;
    FakeHost host(messenger);
    host.answer(audio, QStringLiteral("startRecording"), true);
    AudioRecorderMacOS recorder(messenger);
    awaitTask(recorder.start({false}));
    QCOMPARE(errorOf(recorder.start({false})), QStringLiteral("AudioRecorderException: Already recording"));
    QCOMPARE(host.callsTo(audio, QStringLiteral("startRecording")).size(), 1);
}

// Each row is a stopRecording reply and the error stop should give for it. The checks run in an
// order the rows pin down: a missing reply, then missing audioData, then an empty buffer, then odd
// alignment, then length.
void TestAudioRecorder::stopChecksTheAudio_data()
{
    QTest::addColumn<QVariant>("reply");
    QTest::addColumn<QString>("error");
    // Builds a reply map whose audioData holds the given number of bytes, each of value 1.
    const auto withBytes = [](int bytes) {
        return QVariant(QVariantMap{{"audioData", QByteArray(bytes, '\1')}});
    };
    // 3200 bytes are 1600 PCM16 samples, which at 16000 samples per second is 0.1 s, exactly the
    // minimum that passes.
    QTest::newRow("0.1 s") << withBytes(3200) << "no error";
    // 3199 is odd, so it fails the 2-byte alignment check before its length is ever judged.
    QTest::newRow("odd size")
        << withBytes(3199)
        << "AudioRecorderException: Unexpected error stopping recording (caused by: "
           "AudioRecorderException: Invalid audio format: buffer size (3199) is not aligned to "
           "PCM16 sample size (2 bytes))";
    // 3198 bytes are 1599 samples, one below the 1600 that 0.1 s needs.
    QTest::newRow("one sample short")
        << withBytes(3198)
        << "AudioRecorderException: Unexpected error stopping recording (caused by: "
           "AudioRecorderException: Audio too short: 1599 samples (minimum 1600 samples "
           "for 0.1s))";
    // Zero bytes get their own message rather than being reported as too short.
    QTest::newRow("empty") << withBytes(0)
                           << "AudioRecorderException: Unexpected error stopping recording (caused by: "
                              "AudioRecorderException: Audio buffer is empty)";
    // An invalid reply and a map without audioData are told apart: "No audio data returned"
    // against "Audio data is null".
    QTest::newRow("no reply") << QVariant()
                              << "AudioRecorderException: Unexpected error stopping recording (caused by: "
                                 "AudioRecorderException: No audio data returned from platform)";
    QTest::newRow("no audio data")
        << QVariant(QVariantMap{{"other", 1}})
        << "AudioRecorderException: Unexpected error stopping recording (caused by: "
           "AudioRecorderException: Audio data is null)";
}

void TestAudioRecorder::stopChecksTheAudio()
{
    QFETCH(QVariant, reply);
    QFETCH(QString, error);
    LogCapture log;
    ChannelMessenger messenger;
    FakeHost host(messenger);
    host.answer(audio, QStringLiteral("startRecording"), true);
    host.answer(audio, QStringLiteral("stopRecording"), reply);
    AudioRecorderMacOS recorder(messenger);
    QList<double> levels;
    connect(&recorder, &AudioRecorder::volumeChanged, this, [&](double level) { levels.append(level); });
    awaitTask(recorder.start({false}));

    QCOMPARE(errorOf(recorder.stop()), error);
    QVERIFY(!recorder.isRecording()); // also after a failure: a new start is accepted
    // Only a good stop emits a single final level of 0.0, and the log shows the sample count and
    // duration worked out from 3200 bytes.
    if (error == QLatin1String("no error")) {
        QCOMPARE(levels, QList<double>({0.0}));
        QVERIFY(log.contains(QStringLiteral("Audio format validated: 1600 samples, 0.10s duration")));
    }
    // startRecording is still scripted to answer true, so this start succeeds only if the failed
    // stop cleared the recording flag.
    QCOMPARE(errorOf(recorder.start({false})), QStringLiteral("no error"));
}

// stop is refused locally, so the host records no call of any kind.
void TestAudioRecorder::stopWithoutStartIsRefused()
{
    ChannelMessenger messenger;
    FakeHost host(messenger);
    AudioRecorderMacOS recorder(messenger);
    QCOMPARE(errorOf(recorder.stop()), QStringLiteral("AudioRecorderException: Not currently recording"));
    QVERIFY(host.calls().isEmpty());
}

// The host pushes onRecordingError while recording. The app side answers the host with an error,
// yet it still stops recording, emits captureLost with the host's message, and emits no level or
// frame.
void TestAudioRecorder::hostErrorStopsTheRecordingQuietly()
{
    LogCapture log;
    ChannelMessenger messenger;
    FakeHost host(messenger);
    host.answer(audio, QStringLiteral("startRecording"), true);
    AudioRecorderMacOS recorder(messenger);
    int events = 0;
    connect(&recorder, &AudioRecorder::volumeChanged, this, [&] { ++events; });
    connect(&recorder, &AudioRecorder::audioFrame, this, [&] { ++events; });
    QSignalSpy lost(&recorder, &AudioRecorder::captureLost);
    awaitTask(recorder.start({false}));

    QString answer;
    // The task from callApp throws the error the app answered with; catching it lets the test go
    // on to check the recorder's state.
    try {
        awaitTask(
            host.callApp(audio, QStringLiteral("onRecordingError"), QStringLiteral("device unplugged")));
    } catch (const AppException &error) {
        answer = error.toString();
    }

    QVERIFY2(answer.contains(QStringLiteral("Recording error from platform")), qPrintable(answer));
    QVERIFY(!recorder.isRecording());
    // Unlike a normal stop, no final silent level is emitted here.
    QCOMPARE(events, 0);
    // The recording holder learns of it at once, to keep what it has.
    QCOMPARE(lost.count(), 1);
    QCOMPARE(lost.first().first().toString(), QStringLiteral("device unplugged"));
    QVERIFY(log.contains(QStringLiteral("macOS audio recording error: device unplugged"), LogLevel::error));
    // The flag was already cleared by the error, so a later stop is refused like a stop without
    // start.
    QCOMPARE(errorOf(recorder.stop()), QStringLiteral("AudioRecorderException: Not currently recording"));
}

// The recorder is never started here: frames and volume updates from the host are forwarded to
// listeners regardless of the recording flag, each frame byte-for-byte and in order.
void TestAudioRecorder::framesAndLevelsReachListeners()
{
    LogCapture log;
    ChannelMessenger messenger;
    FakeHost host(messenger);
    AudioRecorderMacOS recorder(messenger);
    QList<QByteArray> frames;
    QList<double> levels;
    connect(&recorder, &AudioRecorder::audioFrame, this,
            [&](const QByteArray &frame) { frames.append(frame); });
    connect(&recorder, &AudioRecorder::volumeChanged, this, [&](double level) { levels.append(level); });

    awaitTask(host.callApp(audio, QStringLiteral("onAudioFrame"), QByteArray("\x01\x02\x03", 3)));
    awaitTask(host.callApp(audio, QStringLiteral("onVolumeUpdate"), 0.25));
    awaitTask(host.callApp(audio, QStringLiteral("onAudioFrame"), QByteArray("\x04\x05", 2)));
    // An unknown method is answered with no value and a warning in the log, not with an error.
    const QVariant unknown = awaitTask(host.callApp(audio, QStringLiteral("onSomethingElse")));

    QCOMPARE(frames, QList<QByteArray>({QByteArray("\x01\x02\x03", 3), QByteArray("\x04\x05", 2)}));
    QCOMPARE(levels, QList<double>({0.25}));
    QVERIFY(!unknown.isValid());
    QVERIFY(log.contains(QStringLiteral("Unknown method call from platform: onSomethingElse"),
                         LogLevel::warning));
}

// `fails` makes both permission calls fail on the host. Otherwise check answers with the status
// string and request with a bool. A missing value and a host error both fall back to
// "notDetermined" and false.
void TestAudioRecorder::permissionFallbacks_data()
{
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QVariant>("reply");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("granted");
    QTest::newRow("authorized") << false << QVariant(QStringLiteral("authorized")) << "authorized" << true;
    QTest::newRow("denied") << false << QVariant(QStringLiteral("denied")) << "denied" << false;
    QTest::newRow("no value") << false << QVariant() << "notDetermined" << false;
    QTest::newRow("host error") << true << QVariant() << "notDetermined" << false;
}

void TestAudioRecorder::permissionFallbacks()
{
    QFETCH(bool, fails);
    QFETCH(QVariant, reply);
    QFETCH(QString, status);
    QFETCH(bool, granted);
    ChannelMessenger messenger;
    FakeHost host(messenger);
    for (const char *method : {"checkMicrophonePermission", "requestMicrophonePermission"}) {
        // The request method gets true only for an "authorized" reply; a missing reply stays
        // missing so the fallback path is taken.
        if (fails)
            host.fail(audio, QLatin1String(method), QStringLiteral("DEVICE_NOT_AVAILABLE"),
                      QStringLiteral("none"));
        else
            host.answer(audio, QLatin1String(method),
                        reply.isValid() ? QVariant(reply == QVariant("authorized")) : reply);
    }
    // checkMicrophonePermission is expected to return the raw status string, so it is scripted
    // with the reply itself rather than the bool set in the loop.
    if (!fails)
        host.answer(audio, QStringLiteral("checkMicrophonePermission"), reply);
    AudioRecorderMacOS recorder(messenger);
    QCOMPARE(awaitTask(recorder.checkMicrophonePermission()), status);
    QCOMPARE(awaitTask(recorder.requestMicrophonePermission()), granted);
}

QTEST_GUILESS_MAIN(TestAudioRecorder)
#include "tst_audio_recorder.moc"
