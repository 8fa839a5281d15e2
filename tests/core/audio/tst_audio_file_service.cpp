/*
 * Tests the service that loads an audio file and returns 16 kHz mono 16-bit PCM along with the
 * source's rate, channel count, format and duration. The helpers in the anonymous namespace build
 * WAV files byte by byte, and the service parses them itself. Those tests cover every sample
 * format, resampling, each malformed-header error and the low-energy warning. Other formats go
 * over a message channel to a host decoder. A real Linux host decodes files made by external
 * encoders, and a fake host returns canned replies or failures to check how the service wraps
 * them. All cases write into one temporary directory that lives as long as the test object.
 */
#include "core/audio/audio_file_providers.h"
#include "host/linux/linux_host.h"
#include "platform/channels/platform_exception.h"
#include "platform/macos/audio_file_service_macos.h"
#include "support/await_task.h"
#include "support/fake_host.h"
#include "support/log_capture.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>

namespace {

// Channel shared by the service and the host decoder; hostErrors calls its decodeAudioFile method
// directly, and the fake-host tests stub the same channel and method pair.
const QString fileChannel = QStringLiteral("com.quillet.macos/audio_file");

// Every RIFF field is little-endian, so le16(1) gives the two bytes 01 00.
QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// Builds one RIFF chunk: a four-byte id, a 32-bit size, the body, then a zero pad byte when the
// body is odd so the next chunk starts on an even offset. The size written is declared when given,
// which lets rows claim more bytes than exist. The pad byte is never counted: a 7-byte body gets
// size 7 and takes 16 bytes in all.
QByteArray chunk(const QByteArray &id, const QByteArray &body, std::optional<quint32> declared = {})
{
    QByteArray out = id + le32(declared.value_or(quint32(body.size()))) + body;
    if (body.size() % 2)
        out += '\0';
    return out;
}

// Builds the 16-byte PCM format body. Block align is channels times bytes per sample, and byte
// rate is rate times block, so stereo 16-bit at 44100 Hz gives block 4 and 176400 bytes per
// second. Integer division makes 12 bits on one channel a block of 1.
QByteArray fmtBody(int format, int channels, quint32 rate, int bits)
{
    const int block = channels * bits / 8;
    return le16(format) + le16(channels) + le32(rate) + le32(rate * block) + le16(block) + le16(bits);
}

// The RIFF size counts everything after the size field: the four bytes of WAVE plus all the
// chunks.
QByteArray riff(const QByteArray &chunks)
{
    return "RIFF" + le32(quint32(chunks.size() + 4)) + "WAVE" + chunks;
}

// A minimal WAV with fmt before data and no other chunks.
QByteArray wav(int format, int channels, quint32 rate, int bits, const QByteArray &samples)
{
    return riff(chunk("fmt ", fmtBody(format, channels, rate, bits)) + chunk("data", samples));
}

// Values are cast to qint16, so callers keep them within -32768..32767.
QByteArray pcm16(const QList<int> &samples)
{
    QByteArray out;
    for (int s : samples)
        out += le16(quint16(qint16(s)));
    return out;
}

// Reads back signed 16-bit samples; a trailing odd byte is ignored, which the half-sample row
// below relies on.
QList<int> samplesOf(const QByteArray &pcm)
{
    QList<int> out;
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
        out.append(qFromLittleEndian<qint16>(pcm.constData() + i));
    return out;
}

// 16-bit interleaved sine, the same tone on every channel.
QByteArray sine(int rate, int channels, double seconds, double hz, double amplitude = 0.5)
{
    QList<int> samples;
    // int(rate * seconds) frames, so one second at 44100 Hz gives 44100 frames.
    const int frames = int(rate * seconds);
    for (int i = 0; i < frames; ++i) {
        // Each value is amplitude times full scale times the sine, rounded to the nearest integer.
        const int v = int(std::lround(amplitude * 32767 * std::sin(2 * M_PI * hz * i / rate)));
        for (int c = 0; c < channels; ++c)
            samples.append(v);
    }
    return pcm16(samples);
}

// Upward zero crossings per second of 16 kHz PCM16.
double frequencyOf(const QByteArray &pcm)
{
    const QList<int> s = samplesOf(pcm);
    int crossings = 0;
    for (qsizetype i = 1; i < s.size(); ++i)
        crossings += s[i - 1] < 0 && s[i] >= 0;
    // Crossings divided by the length in seconds at 16 kHz give hertz: 16000 samples with 440
    // upward crossings give 440 Hz. This only holds for output that is already 16 kHz mono.
    return crossings / (double(s.size()) / 16000.0);
}

// The prefix that AudioFileException::toString puts before the message, so rows can state the full
// expected text.
QString typeText(AudioFileErrorType type)
{
    return QStringLiteral("AudioFileException[AudioFileErrorType.") + audioFileErrorTypeName(type) +
           QStringLiteral("]: ");
}

} // namespace

// All cases share m_dir, which is created once with the object; rows reuse file names, and write
// overwrites them.
class TestAudioFileService : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Returns the path under m_dir. qFatal ends the whole run at once, since every later step
    // needs the file.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // True only when the program finishes within 60 seconds with a normal exit and exit code 0.
    bool run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.start(program, arguments);
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

private slots:
    // Each row uses one sample format at 16 kHz, so no resampling happens and the output can be
    // compared sample by sample after conversion to 16-bit mono.
    void wavSampleFormats_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QList<int>>("expected");

        QTest::newRow("8-bit unsigned")
            << 1 << 8 << 1 << QByteArray("\x00\x80\xff", 3) << QList<int>{-32768, 0, 32512};
        QTest::newRow("16-bit with a half sample left over")
            << 1 << 16 << 1 << pcm16({-32768, 7, 32767}) + QByteArray(1, '\x01')
            << QList<int>{-32768, 7, 32767};
        QTest::newRow("24-bit") << 1 << 24 << 1
                                << QByteArray("\xff\xff\x7f"
                                              "\x00\x00\x80"
                                              "\x00\x01\x00"
                                              "\xff\xff\xff",
                                              12)
                                << QList<int>{32767, -32768, 1, -1};
        // 32-bit integers keep their top 16 bits: 5 * 65536 + 65535 becomes 5, not 6, so the low
        // half is dropped, not rounded.
        QTest::newRow("32-bit int") << 1 << 32 << 1
                                    << le32(0x7fffffff) + le32(0x80000000) + le32(5 * 65536 + 65535)
                                    << QList<int>{32767, -32768, 5};
        QByteArray floats;
        for (float f : {1.5f, -2.0f, 0.5f, 0.0f})
            floats += le32(std::bit_cast<quint32>(f));
        // Floats scale by 32767 and clamp to ±1: 1.5 gives 32767, -2.0 gives -32767, and 0.5 gives
        // 16383.5, expected as 16384.
        QTest::newRow("32-bit float clamps") << 3 << 32 << 1 << floats << QList<int>{32767, -32767, 16384, 0};
        QByteArray doubles;
        for (double d : {0.25, -1.0}) {
            QByteArray b(8, '\0');
            qToLittleEndian(d, b.data());
            doubles += b;
        }
        // 0.25 * 32767 = 8191.75, expected as 8192.
        QTest::newRow("64-bit float") << 3 << 64 << 1 << doubles << QList<int>{8192, -32767};
        // Stereo frames are averaged and truncated: (100 + 300) / 2 = 200, (-3 + 0) / 2 = -1.5
        // gives -1, and two full-scale samples stay 32767.
        QTest::newRow("16-bit stereo, cut toward zero")
            << 1 << 16 << 2 << pcm16({100, 300, -3, 0, 32767, 32767}) << QList<int>{200, -1, 32767};
        QTest::newRow("8-bit stereo, incomplete last frame")
            << 1 << 8 << 2 << QByteArray("\x81\x83\x82", 3) << QList<int>{512, 256};
        QTest::newRow("24-bit three channels") << 1 << 24 << 3
                                               << QByteArray("\x00\x01\x00"
                                                             "\x00\x02\x00"
                                                             "\x00\x06\x00",
                                                             9)
                                               << QList<int>{3};
    }

    // Each row becomes formats.wav, overwriting the previous row's file; awaitTask blocks until
    // the load finishes or throws.
    void wavSampleFormats()
    {
        QFETCH(int, format);
        QFETCH(int, bits);
        QFETCH(int, channels);
        QFETCH(QByteArray, data);
        QFETCH(QList<int>, expected);
        const QString path = write(QStringLiteral("formats.wav"), wav(format, channels, 16000, bits, data));
        AudioFileServiceMacOS service(ChannelMessenger::instance());
        const AudioFileResult result = awaitTask(service.loadAudioFileUnlimited(path));
        QCOMPARE(samplesOf(result.pcmData), expected);
        QCOMPARE(result.format, QStringLiteral("wav"));
        QCOMPARE(result.originalSampleRate, 16000);
        QCOMPARE(result.originalChannels, channels);
    }

    void ownRecordingPassesUnchanged()
    {
        // A LIST chunk of odd size first: its pad byte must be skipped.
        const QByteArray samples = sine(16000, 1, 0.5, 300);
        // The upper-case extension still yields format wav.
        const QString path = write(QStringLiteral("Recording.WAV"),
                                   riff(chunk("LIST", "INFOabc") + chunk("fmt ", fmtBody(1, 1, 16000, 16)) +
                                        chunk("data", samples)));
        AudioFileServiceMacOS service(ChannelMessenger::instance());
        const AudioFileResult result = awaitTask(service.loadAudioFileUnlimited(path));
        QCOMPARE(result.pcmData, samples);
        // 8000 samples at 16 kHz are 500 ms; toString prints the duration with six fractional
        // digits and counts samples, not bytes.
        QCOMPARE(result.duration, std::chrono::milliseconds(500));
        QCOMPARE(result.durationSeconds(), 0.5);
        QCOMPARE(result.toString(), QStringLiteral("AudioFileResult(duration: 0:00:00.500000, format: wav, "
                                                   "originalRate: 16000 Hz, channels: 1, samples: 8000)"));
    }

    void resampling_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<double>("hz");
        QTest::newRow("44.1 kHz stereo") << 44100 << 2 << 440.0;
        QTest::newRow("48 kHz mono") << 48000 << 1 << 1000.0;
        QTest::newRow("8 kHz mono") << 8000 << 1 << 440.0;
        QTest::newRow("22.05 kHz stereo") << 22050 << 2 << 2500.0;
    }

    // Each row plays one second of tone at a different source rate, mono or stereo, and expects it
    // converted to 16 kHz mono with the pitch kept.
    void resampling()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(double, hz);
        const QString path =
            write(QStringLiteral("rate.wav"), wav(1, channels, rate, 16, sine(rate, channels, 1.0, hz)));
        AudioFileServiceMacOS service(ChannelMessenger::instance());
        const AudioFileResult result = awaitTask(service.loadAudioFileUnlimited(path));
        // Output length is floor(frames / ratio) samples of two bytes each: 48000 frames at ratio
        // 48000 / 16000 = 3.0 give 16000 samples, 32000 bytes.
        QCOMPARE(result.pcmData.size(), qsizetype(std::floor(rate / (rate / 16000.0))) * 2);
        QCOMPARE(result.originalSampleRate, rate);
        QCOMPARE(result.originalChannels, channels);
        // The zero-crossing frequency must stay within 2% of the tone, e.g. 440 ± 8.8 Hz.
        QVERIFY2(std::abs(frequencyOf(result.pcmData) - hz) < hz * 0.02,
                 qPrintable(QString::number(frequencyOf(result.pcmData))));
    }

    void invalidFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        const QString invalid = typeText(AudioFileErrorType::invalidFile);
        const QString unsupported = typeText(AudioFileErrorType::unsupportedFormat);
        const QByteArray fmt16 = chunk("fmt ", fmtBody(1, 1, 16000, 16));
        const QByteArray data = chunk("data", pcm16(QList<int>(20, 1000)));

        // 44 bytes is the smallest header: 12 for RIFF, size and WAVE, 24 for the fmt chunk and 8
        // for the data chunk header, so 43 is one short.
        QTest::newRow("43 bytes") << "short.wav" << QByteArray(43, 'R')
                                  << invalid + "Invalid WAV file: too small";
        QByteArray noRiff = riff(fmt16 + data);
        // Bytes 0 to 3 hold the RIFF id.
        noRiff.replace(0, 4, "RIFX");
        QTest::newRow("no RIFF") << "a.wav" << noRiff << invalid + "Invalid WAV file: missing RIFF header";
        QByteArray noWave = riff(fmt16 + data);
        // Bytes 8 to 11 hold the WAVE id.
        noWave.replace(8, 4, "AVI ");
        QTest::newRow("no WAVE") << "a.wav" << noWave << invalid + "Invalid WAV file: missing WAVE format";
        QTest::newRow("ADPCM")
            << "a.wav" << riff(chunk("fmt ", fmtBody(2, 1, 16000, 4)) + data)
            << unsupported + "Unsupported WAV format: only PCM and IEEE float are supported (format: 2)";
        QTest::newRow("no fmt") << "a.wav" << riff(chunk("LIST", QByteArray(8, 'x')) + data)
                                << invalid + "Invalid WAV file: missing format chunk";
        QTest::newRow("no data") << "a.wav" << riff(fmt16 + chunk("junk", QByteArray(40, 'x')))
                                 << invalid + "Invalid WAV file: missing data chunk";
        QTest::newRow("no channels") << "a.wav" << riff(chunk("fmt ", fmtBody(1, 0, 16000, 16)) + data)
                                     << invalid + "Invalid WAV file: channel count is 0";
        QTest::newRow("rate 0") << "a.wav" << riff(chunk("fmt ", fmtBody(1, 2, 0, 16)) + data)
                                << invalid + "Invalid WAV file: sample rate is 0";
        QTest::newRow("0 bits") << "a.wav" << riff(chunk("fmt ", fmtBody(1, 1, 44100, 0)) + data)
                                << invalid + "Invalid WAV file: bits per sample 0";
        // 12 bits is rejected as an invalid file, while 40 bits passes this check and is refused
        // later as an unsupported depth.
        QTest::newRow("12 bits") << "a.wav" << riff(chunk("fmt ", fmtBody(1, 1, 44100, 12)) + data)
                                 << invalid + "Invalid WAV file: bits per sample 12";
        // left(8) keeps only the format tag, channels and rate of the 16-byte body.
        QTest::newRow("fmt chunk of 8 bytes")
            << "a.wav" << riff(chunk("fmt ", fmtBody(1, 1, 16000, 16).left(8)) + data)
            << invalid + "Invalid WAV file: format chunk too small";
        // The declared size runs far past the file, while the real body is 6 bytes.
        QTest::newRow("data past the end")
            << "a.wav" << riff(fmt16 + chunk("data", pcm16({1, 2, 3}), 0xfffffff0u))
            << invalid + "Invalid WAV file: chunk \"data\" runs past the end of the file";
        // Offset plus 0xffffffff does not fit in 32 bits; the row expects a past-the-end error,
        // not a wrapped offset that lands back inside the file.
        QTest::newRow("size wraps the offset")
            << "a.wav" << riff(chunk("LIST", QByteArray(4, 'x'), 0xffffffffu) + fmt16 + data)
            << invalid + "Invalid WAV file: chunk \"LIST\" runs past the end of the file";
        QTest::newRow("16-bit float") << "a.wav" << riff(chunk("fmt ", fmtBody(3, 1, 16000, 16)) + data)
                                      << unsupported + "Unsupported float bit depth: 16";
        QTest::newRow("40-bit int") << "a.wav" << riff(chunk("fmt ", fmtBody(1, 1, 16000, 40)) + data)
                                    << unsupported + "Unsupported bit depth: 40";
        // The format is chosen by extension: these bodies are never valid audio, yet the error
        // names the extension, which is empty for a name without a dot.
        QTest::newRow("m4a") << "song.m4a" << QByteArray(100, 'x')
                             << unsupported + "Unsupported format: m4a. Supported formats: wav, mp3, flac";
        QTest::newRow("no extension")
            << "song" << QByteArray(100, 'x')
            << unsupported + "Unsupported format: . Supported formats: wav, mp3, flac";
    }

    // The exception's full toString text is compared, type prefix included.
    void invalidFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        AudioFileServiceMacOS service(ChannelMessenger::instance());
        QCOMPARE(errorOf(service.loadAudioFileUnlimited(write(name, bytes))), expected);
    }

    void missingFile()
    {
        AudioFileServiceMacOS service(ChannelMessenger::instance());
        // No case writes gone.wav, so the path never exists.
        const QString path = m_dir.filePath(QStringLiteral("gone.wav"));
        QCOMPARE(errorOf(service.loadAudioFileUnlimited(path)),
                 typeText(AudioFileErrorType::fileNotFound) + QStringLiteral("File not found: ") + path);
    }

    // 3200 zero bytes are 1600 silent samples; the quiet tone at amplitude 0.1 still has nonzero
    // RMS.
    void quietAudioWarns_data()
    {
        QTest::addColumn<QByteArray>("samples");
        QTest::addColumn<bool>("warned");
        QTest::newRow("all zero") << QByteArray(3200, '\0') << true;
        QTest::newRow("tone") << sine(16000, 1, 0.1, 200, 0.1) << false;
    }

    void quietAudioWarns()
    {
        QFETCH(QByteArray, samples);
        QFETCH(bool, warned);
        LogCapture log;
        const QString path = write(QStringLiteral("quiet.wav"), wav(1, 1, 16000, 16, samples));
        AudioFileServiceMacOS service(ChannelMessenger::instance());
        const AudioFileResult result = awaitTask(service.loadAudioFileUnlimited(path));
        // The warning leaves the data alone: the samples come back unchanged in both rows.
        QCOMPARE(result.pcmData, samples);
        // The log line carries the RMS value, so only the all-zero row can match the (0) text; the
        // static rms must agree on which row is silent.
        QCOMPARE(
            log.contains(QStringLiteral("Audio file \"%1\" has very low RMS energy (0). Whisper may reject "
                                        "as silence.")
                             .arg(path),
                         LogLevel::warning),
            warned);
        QCOMPARE(AudioFileServiceMacOS::rms(samples) == 0.0, warned);
    }

    // The cause is appended in parentheses after the message, and what() returns the same text as
    // UTF-8.
    void exceptionText()
    {
        const AudioFileException error(QStringLiteral("Failed to decode mp3: bad"),
                                       AudioFileErrorType::conversionFailed, QStringLiteral("boom"));
        QCOMPARE(error.toString(), QStringLiteral("AudioFileException[AudioFileErrorType.conversionFailed]: "
                                                  "Failed to decode mp3: bad (caused by: boom)"));
        QCOMPARE(QString::fromUtf8(error.what()), error.toString());
    }

    // Each row names an encoder and its flags; the FLAC by sox row checks that an upper-case
    // extension is reported in lower case.
    void decodedByHost_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("mp3") << "mp3"
                             << "lame" << QStringList{"--quiet", "-b", "128"};
        QTest::newRow("flac") << "flac"
                              << "flac" << QStringList{"--silent", "-f", "-o"};
        QTest::newRow("FLAC by sox") << "FLAC"
                                     << "sox" << QStringList{};
    }

    void decodedByHost()
    {
        QFETCH(QString, extension);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        // A missing encoder skips the row instead of failing it.
        if (QStandardPaths::findExecutable(program).isEmpty())
            QSKIP("encoder not installed");
        const QString source =
            write(QStringLiteral("source.wav"), wav(1, 2, 44100, 16, sine(44100, 2, 1.0, 440)));
        const QString target = m_dir.filePath(QStringLiteral("encoded.") + extension);
        // Removes any earlier output, so the file checked below is the one this encoder just
        // produced.
        QFile::remove(target);
        QStringList command = arguments;
        // flac takes its output right after -o, ahead of the input; the other two encoders take
        // the input first, then the output.
        if (program == QLatin1String("flac"))
            command << target << source;
        else
            command << source << target;
        QVERIFY(run(program, command));

        // A fresh messenger with the real Linux host installed, so decoding goes through the
        // channel instead of the shared instance.
        ChannelMessenger messenger;
        LinuxHost host;
        host.install(messenger);
        AudioFileServiceMacOS service(messenger);
        const AudioFileResult result = awaitTask(service.loadAudioFileUnlimited(target));
        QCOMPARE(result.format, extension.toLower());
        QCOMPARE(result.originalSampleRate, 44100);
        QCOMPARE(result.originalChannels, 2);
        // MP3 adds encoder delay and padding; a few tens of milliseconds.
        QVERIFY2(std::abs(result.durationSeconds() - 1.0) < 0.1, qPrintable(result.toString()));
        QVERIFY(std::abs(frequencyOf(result.pcmData) - 440.0) < 10.0);
    }

    // The host method is called directly with argument maps. A relative path, two target channels
    // or a target rate of 0 count as invalid arguments, and noise bytes under an mp3 name fail
    // decoding.
    void hostErrors_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QString>("code");
        const auto args = [](const QString &path, int rate = 16000, int channels = 1) {
            return QVariant(
                QVariantMap{{"filePath", path}, {"targetSampleRate", rate}, {"targetChannels", channels}});
        };
        QTest::newRow("relative path") << args("song.mp3") << "INVALID_ARGUMENTS";
        QTest::newRow("stereo asked") << args("/tmp/song.mp3", 16000, 2) << "INVALID_ARGUMENTS";
        QTest::newRow("rate 0") << args("/tmp/song.mp3", 0) << "INVALID_ARGUMENTS";
        QTest::newRow("no file") << args(m_dir.filePath("none.mp3")) << "FILE_NOT_FOUND";
        QTest::newRow("not audio") << args(write("noise.mp3", QByteArray(4000, '\x11'))) << "DECODE_FAILED";
    }

    void hostErrors()
    {
        QFETCH(QVariant, arguments);
        QFETCH(QString, code);
        ChannelMessenger messenger;
        LinuxHost host;
        host.install(messenger);
        // thrown stays empty if the call succeeds, so a row that should fail but doesn't fails the
        // compare.
        QString thrown;
        try {
            awaitTask(messenger.invokeHostMethod(fileChannel, QStringLiteral("decodeAudioFile"), arguments));
        } catch (const PlatformException &error) {
            thrown = error.code();
        }
        QCOMPARE(thrown, code);
    }

    // The same noise file goes through the service: the host's DECODE_FAILED becomes
    // conversionFailed, keeps the platform exception as its cause, and logs an error.
    void hostFailureThroughService()
    {
        ChannelMessenger messenger;
        LinuxHost host;
        host.install(messenger);
        AudioFileServiceMacOS service(messenger);
        LogCapture log;
        const QString text =
            errorOf(service.loadAudioFileUnlimited(write("noise.mp3", QByteArray(4000, '\x11'))));
        QVERIFY2(text.startsWith(typeText(AudioFileErrorType::conversionFailed) + "Failed to decode mp3: "),
                 qPrintable(text));
        QVERIFY(text.contains("(caused by: PlatformException(DECODE_FAILED"));
        QVERIFY(log.contains("Platform error decoding mp3", LogLevel::error));
    }

    // Canned host replies. Null, no pcmData and empty pcmData are failures. A map holding only
    // pcmData falls back to 16000 Hz and one channel, and a reported rate and channel count pass
    // through.
    void channelReplies_data()
    {
        QTest::addColumn<QVariant>("reply");
        QTest::addColumn<QString>("expected");
        const QString failed = typeText(AudioFileErrorType::conversionFailed);
        const QByteArray pcm = pcm16({1000, -1000, 500, 0});
        QTest::newRow("none") << QVariant() << failed + "Failed to decode MP3 file - no result from platform";
        QTest::newRow("no pcmData") << QVariant(QVariantMap{{"originalSampleRate", 44100}})
                                    << failed + "Failed to decode MP3 file - empty PCM data";
        QTest::newRow("empty pcmData") << QVariant(QVariantMap{{"pcmData", QByteArray()}})
                                       << failed + "Failed to decode MP3 file - empty PCM data";
        QTest::newRow("defaults") << QVariant(QVariantMap{{"pcmData", pcm}})
                                  << "AudioFileResult(duration: 0:00:00.000000, format: flac, originalRate: "
                                     "16000 Hz, channels: 1, samples: 4)";
        QTest::newRow("reported") << QVariant(QVariantMap{{"pcmData", pcm},
                                                          {"originalSampleRate", 48000},
                                                          {"originalChannels", 6}})
                                  << "AudioFileResult(duration: 0:00:00.000000, format: flac, originalRate: "
                                     "48000 Hz, channels: 6, samples: 4)";
    }

    // The reply is stubbed before the service exists; success and failure both reduce to text, so
    // one column holds either.
    void channelReplies()
    {
        QFETCH(QVariant, reply);
        QFETCH(QString, expected);
        ChannelMessenger messenger;
        FakeHost host(messenger);
        host.answer(fileChannel, QStringLiteral("decodeAudioFile"), reply);
        AudioFileServiceMacOS service(messenger);
        const QString path = write(QStringLiteral("song.flac"), QByteArray(10, 'f'));
        QString text;
        try {
            text = awaitTask(service.loadAudioFileUnlimited(path)).toString();
        } catch (const AppException &error) {
            text = error.toString();
        }
        QCOMPARE(text, expected);
        // Each load makes exactly one host call, asking for 16 kHz mono at the given path.
        const QList<FakeHost::Call> calls = host.callsTo(fileChannel, QStringLiteral("decodeAudioFile"));
        QCOMPARE(calls.size(), 1);
        QCOMPARE(
            calls[0].arguments,
            QVariant(QVariantMap{{"filePath", path}, {"targetSampleRate", 16000}, {"targetChannels", 1}}));
    }

    // The messenger starts with no handler at all, so the first load cannot reach any decoder.
    void channelPlatformErrorAndMissingHost()
    {
        ChannelMessenger messenger;
        AudioFileServiceMacOS service(messenger);
        const QString path = write(QStringLiteral("song.mp3"), QByteArray(10, 'm'));
        // No handler at all: not a platform error, so the general wrapping.
        QVERIFY(errorOf(service.loadAudioFileUnlimited(path))
                    .startsWith(typeText(AudioFileErrorType::unknown) +
                                "Failed to load audio file: MissingPluginException"));
        // Installing a fake host on the same messenger afterwards lets the same service reach it.
        // The platform error's message becomes the detail, and its text becomes the cause.
        FakeHost host(messenger);
        host.fail(fileChannel, QStringLiteral("decodeAudioFile"), QStringLiteral("DECODE_FAILED"),
                  QStringLiteral("broken stream"));
        QCOMPARE(
            errorOf(service.loadAudioFileUnlimited(path)),
            typeText(AudioFileErrorType::conversionFailed) +
                "Failed to decode mp3: broken stream (caused by: PlatformException(DECODE_FAILED, broken "
                "stream))");
    }

    // Two reads give the same shared pointer, so the registry builds the service once and keeps
    // it.
    void providerBuildsOneService()
    {
        Registry container;
        const auto first = container.read(audioFileServiceProvider);
        QVERIFY(dynamic_cast<AudioFileServiceMacOS *>(first.get()));
        QCOMPARE(container.read(audioFileServiceProvider), first);
    }
};

// Test main without a GUI application; the .moc include is needed because the Q_OBJECT class is
// defined in this .cpp.
QTEST_GUILESS_MAIN(TestAudioFileService)
#include "tst_audio_file_service.moc"
