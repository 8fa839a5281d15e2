// Self-test of the headless servers that the other tests rely on: sound played
// into the virtual microphone comes back through Qt Multimedia, a QML window is
// really drawn by the X server, and a tray host is there.

#include <QAudioSource>
#include <QMediaDevices>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// Returns the input whose id matches exactly, or a default-constructed device whose isNull() is
// true when nothing matches.
QAudioDevice findInput(const QByteArray &id)
{
    // Qt lists the first source as default, not the server's default: pick by id.
    for (const QAudioDevice &device : QMediaDevices::audioInputs()) {
        if (device.id() == id)
            return device;
    }
    return {};
}

QVector<qint16> tone(int frequency, int milliseconds, int amplitude)
{
    // Sixteen samples per millisecond gives a 16000 Hz rate, so an 800 ms tone holds 12800
    // samples.
    QVector<qint16> samples(16 * milliseconds);
    for (int i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<qint16>(amplitude * std::sin(2.0 * M_PI * frequency * i / 16000.0));
    return samples;
}

// Writes a 44-byte PCM WAV header for 16 kHz mono 16-bit audio, then the raw samples; it returns
// false only when the file cannot be opened.
bool writeWav(const QString &path, const QVector<qint16> &samples)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Two bytes per sample, so 12800 samples give 25600 data bytes.
    const quint32 dataBytes = static_cast<quint32>(samples.size() * 2);
    QByteArray header;
    auto put32 = [&header](quint32 v) { header.append(reinterpret_cast<const char *>(&v), 4); };
    auto put16 = [&header](quint16 v) { header.append(reinterpret_cast<const char *>(&v), 2); };
    header.append("RIFF");
    // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus
    // the data.
    put32(qToLittleEndian(36 + dataBytes));
    header.append("WAVEfmt ");
    put32(qToLittleEndian(16u));
    // Format tag 1 means integer PCM; the next value is one channel.
    put16(qToLittleEndian<quint16>(1));
    put16(qToLittleEndian<quint16>(1));
    put32(qToLittleEndian(16000u));
    // The byte rate is 16000 samples × 1 channel × 2 bytes.
    put32(qToLittleEndian(32000u));
    put16(qToLittleEndian<quint16>(2));
    put16(qToLittleEndian<quint16>(16));
    header.append("data");
    put32(qToLittleEndian(dataBytes));
    file.write(header);
    file.write(reinterpret_cast<const char *>(samples.constData()), dataBytes);
    return true;
}

QString artifactPath(const QString &name)
{
    // Falls back to the system temporary folder when the variable is unset, and mkpath creates the
    // folder if it is missing.
    const QString folder = qEnvironmentVariable("QUILLET_TEST_ARTIFACTS", QDir::tempPath());
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

} // namespace

class TestHarness : public QObject {
    Q_OBJECT

private slots:
    void virtualMicrophoneIsListed();
    void playedAudioIsCapturedBackBitExact();
    void qmlWindowIsDrawnByTheXServer();
    void trayHostTakesAnIcon();
};

void TestHarness::virtualMicrophoneIsListed()
{
    const QByteArray id = qgetenv("QUILLET_TEST_MICROPHONE");
    QVERIFY2(!id.isEmpty(), "the harness names its virtual microphone");
    QVERIFY2(!findInput(id).isNull(), "the virtual microphone is listed by Qt Multimedia");
}

void TestHarness::playedAudioIsCapturedBackBitExact()
{
    const QAudioDevice microphone = findInput(qgetenv("QUILLET_TEST_MICROPHONE"));
    QVERIFY(!microphone.isNull());

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QVector<qint16> played = tone(440, 800, 12000);
    const QString wav = folder.filePath(QStringLiteral("tone.wav"));
    QVERIFY(writeWav(wav, played));

    QAudioFormat format;
    format.setSampleRate(16000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    QVERIFY(microphone.isFormatSupported(format));
    QAudioSource source(microphone, format);
    QByteArray captured;
    QIODevice *stream = source.start();
    QVERIFY(stream);
    // readyRead appends each chunk as it arrives; the wait below confirms the source is already
    // delivering before playback begins, so the start of the tone cannot fall into a stream that
    // is still opening.
    connect(stream, &QIODevice::readyRead, this, [&] { captured += stream->readAll(); });
    QTRY_VERIFY_WITH_TIMEOUT(!captured.isEmpty(), 5000);

    QProcess player;
    player.start(QStringLiteral("paplay"),
                 {QStringLiteral("--device=") + qEnvironmentVariable("QUILLET_TEST_SINK"), wav});
    // paplay writes into the sink named by QUILLET_TEST_SINK, which is expected to feed the
    // virtual microphone.
    QVERIFY(player.waitForFinished(10000));
    QCOMPARE(player.exitCode(), 0);
    // Gives the tail of the tone, still travelling through the server, time to arrive before the
    // final read.
    QTest::qWait(700);
    captured += stream->readAll();
    source.stop();

    // The whole tone must come back sample for sample: same rate, same format,
    // no resampling or volume change anywhere on the way.
    const auto *samples = reinterpret_cast<const qint16 *>(captured.constData());
    // Each Int16 sample takes two bytes; an odd trailing byte is dropped.
    const qsizetype count = captured.size() / 2;
    qsizetype found = -1;
    // Tries each start offset where the whole tone still fits and stops at the first match; with
    // 20000 captured samples and 12800 played, offsets 0 to 7200 are tried.
    for (qsizetype i = 0; i + played.size() <= count && found < 0; ++i) {
        if (std::equal(played.begin(), played.end(), samples + i))
            found = i;
    }
    QVERIFY2(found >= 0,
             qPrintable(QStringLiteral("the played tone was not found in %1 captured samples").arg(count)));
}

void TestHarness::qmlWindowIsDrawnByTheXServer()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        Window {
            width: 320; height: 200; visible: true; color: "#2e7d32"
            Rectangle { x: 40; y: 40; width: 120; height: 80; color: "#fdd835" }
        })",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Exposure alone may come before the first frame is drawn, so the test waits a little longer.
    QTest::qWait(300);

    // Read the pixels back from the X server, not from Qt's own buffer.
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    // Window id 0 grabs from the screen itself, at the window's global origin.
    const QImage shot = window->screen()->grabWindow(0, origin.x(), origin.y(), 320, 200).toImage();
    QVERIFY(!shot.isNull());
    shot.save(artifactPath(QStringLiteral("harness-qml-window.png")));
    QCOMPARE(shot.size(), QSize(320, 200));
    // Point (250,150) lies outside the rectangle spanning x 40–160 and y 40–120, so it shows the
    // window colour; (100,80) lies inside the rectangle.
    QCOMPARE(QColor(shot.pixel(250, 150)), QColor(QStringLiteral("#2e7d32")));
    QCOMPARE(QColor(shot.pixel(100, 80)), QColor(QStringLiteral("#fdd835")));
}

void TestHarness::trayHostTakesAnIcon()
{
    // The tray host may still be starting, so availability is polled for up to 5 s.
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 5000);
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::red);
    QSystemTrayIcon icon{QIcon(pixmap)};
    icon.show();
    // A non-empty geometry shows the host has placed the icon.
    QTRY_VERIFY_WITH_TIMEOUT(!icon.geometry().isEmpty(), 5000);
}

QTEST_MAIN(TestHarness)
#include "tst_harness.moc"
