// `quillet transcribe` run as the real binary, with no display, on audio made
// here with espeak-ng, sox, lame and flac, recognised by the generated chain
// model (it says " hello world" once per recognised window).

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// The outcome of one run of the binary. status is the exit code, or -1 when the process crashed or
// did not finish in time, so neither case can match an expected status.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

QString testModel(const QString &name)
{
    // Paths to the generated test models are built from QUILLET_TEST_MODELS, which the test's
    // environment has to provide.
    return qEnvironmentVariable("QUILLET_TEST_MODELS") + QLatin1Char('/') + name;
}

// No display at all: a window or a GUI application would fail to start.
Run quillet(const QStringList &arguments)
{
    QProcess process;
    // Starts from the test's own environment, so the data paths set for the test, such as
    // XDG_DATA_HOME, reach the child.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Naming xcb explicitly while no display is set means a GUI start cannot succeed, so a command
    // that reaches for one shows up as a failure.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // whisper.cpp's threads sleep rather than spin at their barriers: on a
    // test machine busy with other builds, spinning makes each run many times
    // slower. It changes no result.
    environment.insert(QStringLiteral("OMP_WAIT_POLICY"), QStringLiteral("PASSIVE"));
    // The generated model stands in for "base" when it is placed where the
    // application keeps its models.
    environment.insert(QStringLiteral("QUILLET_MODEL_CATALOG"),
                       qEnvironmentVariable("QUILLET_TEST_MODELS") + QStringLiteral("/demo-catalog.json"));
    process.setProcessEnvironment(environment);
    // QUILLET_BINARY is a macro holding the path of the built program.
    process.start(QStringLiteral(QUILLET_BINARY), arguments);
    // Each run gets four minutes. A run still going after that is killed and waited for, and the
    // default Run, with status -1, is returned.
    if (!process.waitForFinished(240000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    Run run;
    // A crash counts as -1, never as its exit code.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Output is read only after the process ends; QProcess buffers it in the meantime.
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

bool make(const QString &program, const QStringList &arguments)
{
    // Runs a helper tool that makes test audio. It returns true only if the tool starts, ends
    // within a minute, and exits normally with 0.
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

struct Cue {
    // number stays 0 for WebVTT, which has no cue numbers.
    int number = 0;
    qint64 start = 0; // milliseconds
    qint64 end = 0;
    QString text;
};

qint64 millisecondsOf(const QString &time)
{
    // Hours, minutes and seconds must each have exactly two digits, followed by a comma (SRT) or a
    // dot (WebVTT) and three digits; anything else gives -1. Example: 00:01:01,500 gives
    // (0×60+1)×60+1 = 61 s, then ×1000 + 500 = 61500.
    static const QRegularExpression pattern(QStringLiteral("^(\\d\\d):(\\d\\d):(\\d\\d)[,.](\\d\\d\\d)$"));
    const QRegularExpressionMatch match = pattern.match(time);
    if (!match.hasMatch())
        return -1;
    return ((match.captured(1).toLongLong() * 60 + match.captured(2).toLongLong()) * 60 +
            match.captured(3).toLongLong()) *
               1000 +
           match.captured(4).toLongLong();
}

// Reads SRT (numbered) or WebVTT cues; fails the test on anything malformed.
QList<Cue> parseCues(const QString &subtitles, bool numbered)
{
    QList<Cue> cues;
    // Cues are separated by blank lines; SkipEmptyParts drops the empty piece left after the last
    // cue's trailing blank line.
    QStringList blocks = subtitles.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
    // WebVTT must begin with a block that is exactly WEBVTT; that block is removed so only the
    // cues remain.
    if (!numbered) {
        if (blocks.isEmpty() || blocks.takeFirst() != QLatin1String("WEBVTT"))
            return {};
    }
    for (const QString &block : blocks) {
        QStringList lines = block.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        Cue cue;
        if (numbered) {
            // An SRT cue needs at least a number, a time line and one text line; the number is
            // taken off first.
            if (lines.size() < 3)
                return {};
            cue.number = lines.takeFirst().toInt();
        }
        // What remains starts with the time line, which is split at " --> " into start and end; a
        // cue with no text line left is refused.
        const QStringList times = lines.takeFirst().split(QStringLiteral(" --> "));
        if (times.size() != 2 || lines.isEmpty())
            return {};
        cue.start = millisecondsOf(times.at(0));
        cue.end = millisecondsOf(times.at(1));
        // Several text lines are joined with single spaces.
        cue.text = lines.join(QLatin1Char(' '));
        // Any malformed piece returns an empty list rather than a partial one, so the caller's
        // count check fails.
        if (cue.start < 0 || cue.end < 0)
            return {};
        cues.append(cue);
    }
    return cues;
}

} // namespace

// Each slot runs the built binary as a separate process on audio made in initTestCase. m_dir holds
// that audio for the whole run, and m_model is the chain model used unless a row picks another.
class TestTranscribeCommand : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void exitStatus_data();
    void exitStatus();
    void chunkedTextOnStandardOutput();
    void subtitles_data();
    void subtitles();
    void jsonCarriesTheTranscript_data();
    void jsonCarriesTheTranscript();
    void outputFileAndNothingElse();
    void outputFileIsTheUsersAlone_data();
    void unwritableOutputFailsBeforeTheWork_data();
    void unwritableOutputFailsBeforeTheWork();
    void outputFileIsTheUsersAlone();
    void settingsModelIsNeverDownloaded();
    void domainCorrections_data();
    void domainCorrections();
    void help();
    void answersWithoutAWindow_data();
    void answersWithoutAWindow();

private:
    QString audio(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QString m_model;
};

void TestTranscribeCommand::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_model = testModel(QStringLiteral("ggml-test-chain.bin"));
    // Every test needs the chain model, so if it is missing the whole case stops, with the path in
    // the message.
    QVERIFY2(QFileInfo::exists(m_model), qPrintable(m_model));
    const QString sentence = audio(QStringLiteral("sentence.wav"));
    // espeak-ng -w writes the spoken sentence to a WAV file, which is the source of all the other
    // audio here.
    QVERIFY(make(
        QStringLiteral("espeak-ng"),
        {QStringLiteral("-w"), sentence,
         QStringLiteral("Quillet turns speech into text on this computer. Nothing leaves the machine.")}));
    // Two minutes of sentences with a second of pause after each: six chunks.
    QVERIFY(make(QStringLiteral("sox"),
                 {sentence, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"),
                  QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"),
                  audio(QStringLiteral("two minutes.wav")), QStringLiteral("pad"), QStringLiteral("0"),
                  QStringLiteral("1"), QStringLiteral("repeat"), QStringLiteral("40"), QStringLiteral("trim"),
                  QStringLiteral("0"), QStringLiteral("120")}));
    // short.wav is the sentence alone, converted the same way; it is short enough to be
    // transcribed in one piece.
    QVERIFY(make(QStringLiteral("sox"), {sentence, QStringLiteral("-r"), QStringLiteral("16000"),
                                         QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-b"),
                                         QStringLiteral("16"), audio(QStringLiteral("short.wav"))}));
    // Three seconds of digital silence, a hum below the noise floor (-70 dBFS),
    // and the sentence spoken far from the microphone (30 dB down).
    const QStringList pcm16k{QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"),
                             QStringLiteral("1"),  QStringLiteral("-b"),    QStringLiteral("16")};
    // -n is sox's null input, so trim 0 3 yields three seconds of zeros.
    QVERIFY(make(QStringLiteral("sox"),
                 QStringList{QStringLiteral("-n")} + pcm16k +
                     QStringList{audio(QStringLiteral("silence.wav")), QStringLiteral("trim"),
                                 QStringLiteral("0"), QStringLiteral("3")}));
    // synth 3 sine 50 makes a 50 Hz tone lasting 3 s, which vol then scales down to −70 dB.
    QVERIFY(make(QStringLiteral("sox"),
                 QStringList{QStringLiteral("-n")} + pcm16k +
                     QStringList{audio(QStringLiteral("hum.wav")), QStringLiteral("synth"),
                                 QStringLiteral("3"), QStringLiteral("sine"), QStringLiteral("50"),
                                 QStringLiteral("vol"), QStringLiteral("-70dB")}));
    QVERIFY(make(QStringLiteral("sox"), QStringList{sentence} + pcm16k +
                                            QStringList{audio(QStringLiteral("far away.wav")),
                                                        QStringLiteral("vol"), QStringLiteral("-30dB")}));
    // The same two minutes as a 44.1 kHz stereo MP3 and as FLAC.
    QVERIFY(make(QStringLiteral("sox"),
                 {audio(QStringLiteral("two minutes.wav")), QStringLiteral("-r"), QStringLiteral("44100"),
                  QStringLiteral("-c"), QStringLiteral("2"), audio(QStringLiteral("stereo.wav"))}));
    QVERIFY(make(QStringLiteral("lame"), {QStringLiteral("--quiet"), audio(QStringLiteral("stereo.wav")),
                                          audio(QStringLiteral("two minutes.mp3"))}));
    // flac encodes the same 16 kHz mono two minutes without loss.
    QVERIFY(
        make(QStringLiteral("flac"), {QStringLiteral("--silent"), audio(QStringLiteral("two minutes.wav")),
                                      QStringLiteral("-o"), audio(QStringLiteral("two minutes.flac"))}));
    QFile broken(audio(QStringLiteral("broken.wav")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // The file begins like a WAV but holds no audio. The explicit length keeps the embedded zero
    // bytes, which would otherwise end the data at the first one.
    broken.write(QByteArray("RIFF\x10\0\0\0WAVEjunk that is not audio at all, no fmt and no data", 60));
    broken.close();
}

void TestTranscribeCommand::exitStatus_data()
{
    // The columns are the arguments, the exit status, text that standard error must contain (empty
    // matches anything) and the exact standard output. Status 0 means success, 1 a file or model
    // that could not be transcribed, and 2 a mistake on the command line.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");  // expected in standard error
    QTest::addColumn<QString>("output"); // the whole standard output

    const QString model = testModel(QStringLiteral("ggml-test-chain.bin"));
    const QString wav = m_dir.filePath(QStringLiteral("two minutes.wav"));
    const QString broken = m_dir.filePath(QStringLiteral("broken.wav"));
    const QStringList base{QStringLiteral("transcribe"), QStringLiteral("--model"), model};

    // The chain model's phrase comes out without its leading space and with one newline.
    QTest::newRow("short file") << base + QStringList{m_dir.filePath(QStringLiteral("short.wav"))} << 0
                                << QString() << QStringLiteral("hello world\n");
    // No sound, nothing to recognise: whisper.cpp (and the chain model) would make text of it.
    QTest::newRow("digital silence") << base + QStringList{m_dir.filePath(QStringLiteral("silence.wav"))} << 1
                                     << QStringLiteral("No speech detected") << QString();
    QTest::newRow("a hum below the noise floor")
        << base + QStringList{m_dir.filePath(QStringLiteral("hum.wav"))} << 1
        << QStringLiteral("No speech detected") << QString();
    // Speech 30 dB down is still heard, unlike the hum at −70 dB.
    QTest::newRow("speech far from the microphone")
        << base + QStringList{m_dir.filePath(QStringLiteral("far away.wav"))} << 0 << QString()
        << QStringLiteral("hello world\n");
    QTest::newRow("broken file") << base + QStringList{broken} << 1 << QStringLiteral("Invalid WAV file")
                                 << QString();
    QTest::newRow("missing file") << base + QStringList{m_dir.filePath(QStringLiteral("none.wav"))} << 1
                                  << QStringLiteral("File not found") << QString();
    // The model file itself is given as audio, and its suffix, bin, is what is refused.
    QTest::newRow("unsupported type")
        << base + QStringList{m_model} << 1 << QStringLiteral("Unsupported format: bin") << QString();
    // A failed file does not stop the rest. The later good file is still transcribed, under a ==>
    // path <== header and followed by a blank line, and the run ends with status 1.
    QTest::newRow("a good and a broken file")
        << base + QStringList{broken, m_dir.filePath(QStringLiteral("short.wav"))} << 1
        << QStringLiteral("broken.wav: Invalid WAV file")
        << QStringLiteral("==> %1 <==\nhello world\n\n").arg(m_dir.filePath(QStringLiteral("short.wav")));
    QTest::newRow("no file") << base << 2 << QStringLiteral("No audio file given") << QString();
    QTest::newRow("unknown option") << base + QStringList{QStringLiteral("--speed"), wav} << 2
                                    << QStringLiteral("Unknown option 'speed'") << QString();
    // --format as the last word has no value. No model is given either, yet the usage error comes
    // first and gives 2.
    QTest::newRow("option without value")
        << QStringList{QStringLiteral("transcribe"), wav, QStringLiteral("--format")} << 2
        << QStringLiteral("Missing value after '--format'") << QString();
    QTest::newRow("unknown format") << base +
                                           QStringList{QStringLiteral("--format"), QStringLiteral("doc"), wav}
                                    << 2 << QStringLiteral("Unknown format \"doc\"") << QString();
    QTest::newRow("unknown language")
        << base + QStringList{QStringLiteral("--language"), QStringLiteral("xx"), wav} << 2
        << QStringLiteral("Unknown language \"xx\"") << QString();
    QTest::newRow("unknown domain") << base + QStringList{QStringLiteral("--domain"), QStringLiteral("space"),
                                                          wav}
                                    << 2 << QStringLiteral("Unknown domain \"space\"") << QString();
    // A model name that is neither a known id nor an existing file is a usage error (2), while a
    // damaged model file fails with 1.
    QTest::newRow("unknown model") << QStringList{QStringLiteral("transcribe"), QStringLiteral("--model"),
                                                  QStringLiteral("huge"), wav}
                                   << 2 << QStringLiteral("Unknown model \"huge\"") << QString();
    // The first 20 bytes of a model: whisper.cpp would abort the process.
    const QString cut = m_dir.filePath(QStringLiteral("cut-off model.bin"));
    // Writes the first 20 bytes of the real model to a new file.
    QFile whole(model), part(cut);
    if (whole.open(QIODevice::ReadOnly) && part.open(QIODevice::WriteOnly))
        part.write(whole.read(20));
    part.close();
    QTest::newRow("cut-off model") << QStringList{QStringLiteral("transcribe"), QStringLiteral("--model"),
                                                  cut, m_dir.filePath(QStringLiteral("short.wav"))}
                                   << 1 << QStringLiteral("Not a complete whisper model: ") + cut
                                   << QString();
    // A repeated option is refused rather than letting the last one win.
    QTest::newRow("format given twice")
        << base + QStringList{QStringLiteral("--format"), QStringLiteral("srt"), QStringLiteral("--format"),
                              QStringLiteral("vtt"), wav}
        << 2 << QStringLiteral("--format is given more than once") << QString();
    // Usage checks come before any file is read, so broken.wav never gets the chance to fail here.
    QTest::newRow("subtitles of two files to standard output")
        << base + QStringList{QStringLiteral("--format"), QStringLiteral("srt"), wav, broken} << 2
        << QStringLiteral("srt of several files needs --output") << QString();
    // The same path is given as both the output and the input.
    QTest::newRow("output over the input")
        << base + QStringList{QStringLiteral("--output"), wav, wav} << 2
        << QStringLiteral("--output would overwrite the input file") << QString();
    // help with an unknown topic: standard error is not checked, and because the first argument is
    // help, standard output isn't either.
    QTest::newRow("unknown command") << QStringList{QStringLiteral("help"), QStringLiteral("fly")} << 2
                                     << QString() << QString();
}

void TestTranscribeCommand::exitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, error);
    QFETCH(QString, output);
    const Run run = quillet(arguments);
    QVERIFY2(run.status == status,
             qPrintable(QStringLiteral("status %1, stderr:\n%2").arg(run.status).arg(run.err)));
    QVERIFY2(run.err.contains(error), qPrintable(run.err));
    // On a usage error nothing may reach standard output; for any other status the output is
    // compared in full.
    if (status == 2)
        QVERIFY(run.out.isEmpty() || arguments.constFirst() == QLatin1String("help"));
    else
        QCOMPARE(run.out, output);
}

void TestTranscribeCommand::chunkedTextOnStandardOutput()
{
    const Run run = quillet({QStringLiteral("transcribe"), QStringLiteral("--model"), m_model,
                             QStringLiteral("--language"), QStringLiteral("en"),
                             audio(QStringLiteral("two minutes.wav"))});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    // Six chunks each heard " hello world"; the overlaps merge it into one.
    QCOMPARE(run.out, QStringLiteral("hello world\n"));
    // Not a terminal: one progress line per chunk, in order.
    qsizetype at = 0;
    // Each search starts at the previous hit, so the six lines must appear in order, not just
    // somewhere in the output.
    for (int chunk = 1; chunk <= 6; ++chunk) {
        at = run.err.indexOf(QStringLiteral("two minutes.wav: chunk %1 of 6\n").arg(chunk), at);
        QVERIFY2(at >= 0, qPrintable(run.err));
    }
    // 120 s make six chunks; a seventh would mean the chunking changed.
    QVERIFY(!run.err.contains(QStringLiteral("chunk 7")));
}

void TestTranscribeCommand::subtitles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("format");
    // The rows cover three decoders (WAV, 44.1 kHz stereo MP3 and FLAC) and both subtitle formats.
    QTest::newRow("wav srt") << QStringLiteral("two minutes.wav") << QStringLiteral("srt");
    QTest::newRow("44.1 kHz stereo mp3 srt") << QStringLiteral("two minutes.mp3") << QStringLiteral("srt");
    QTest::newRow("flac srt") << QStringLiteral("two minutes.flac") << QStringLiteral("srt");
    QTest::newRow("wav vtt") << QStringLiteral("two minutes.wav") << QStringLiteral("vtt");
}

void TestTranscribeCommand::subtitles()
{
    QFETCH(QString, file);
    QFETCH(QString, format);
    const Run run = quillet({QStringLiteral("transcribe"), QStringLiteral("--model"), m_model,
                             QStringLiteral("--format"), format, audio(file)});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    // The second argument picks SRT parsing, with numbered cues, or WebVTT.
    const QList<Cue> cues = parseCues(run.out, format == QLatin1String("srt"));
    // One cue per chunk: the chain model says its phrase once per chunk, and
    // each overlap's second hearing is dropped.
    QVERIFY2(cues.size() == 6, qPrintable(run.out));
    qint64 previousEnd = 0;
    for (qsizetype i = 0; i < cues.size(); ++i) {
        const Cue &cue = cues.at(i);
        // SRT numbers run 1, 2, 3 and so on without gaps.
        if (format == QLatin1String("srt"))
            QCOMPARE(cue.number, int(i + 1));
        QCOMPARE(cue.text, QStringLiteral("hello world"));
        // Every cue has a positive length and starts no earlier than the previous one ends.
        QVERIFY2(cue.start < cue.end, qPrintable(run.out));
        QVERIFY2(cue.start >= previousEnd, qPrintable(run.out)); // monotonic, no overlap
        previousEnd = cue.end;
    }
    // The first cue starts exactly at 0 ms.
    QCOMPARE(cues.constFirst().start, 0);
    // Decoders may end an MP3 a few milliseconds long; never past the audio by more.
    QVERIFY2(qAbs(cues.constLast().end - 120000) <= 60, qPrintable(run.out));
    // Each chunk after the first begins 22 s after the one before.
    for (qsizetype i = 1; i < cues.size(); ++i)
        QVERIFY2(cues.at(i).start >= 22000 * i, qPrintable(run.out));
}

void TestTranscribeCommand::jsonCarriesTheTranscript_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("duration");
    QTest::addColumn<int>("chunks");
    // Each row gives the audio, its duration in seconds, and how many chunks, and so how many
    // segments, the JSON must report.
    QTest::newRow("chunked") << QStringLiteral("two minutes.wav") << 120.0 << 6;
    // short.wav is about 4.602 s long and is transcribed in one piece, as one chunk.
    QTest::newRow("direct") << QStringLiteral("short.wav") << 4.602 << 1;
}

void TestTranscribeCommand::jsonCarriesTheTranscript()
{
    QFETCH(QString, file);
    QFETCH(double, duration);
    QFETCH(int, chunks);
    const Run run = quillet({QStringLiteral("transcribe"), QStringLiteral("--model"), m_model,
                             QStringLiteral("--language"), QStringLiteral("auto"), QStringLiteral("--format"),
                             QStringLiteral("json"), audio(file)});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY(run.out.endsWith(QLatin1Char('\n')));
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8(), &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(run.out));
    // file holds the path exactly as it was given on the command line.
    QCOMPARE(json.value(QStringLiteral("file")).toString(), audio(file));
    QCOMPARE(json.value(QStringLiteral("text")).toString(), QStringLiteral("hello world"));
    QCOMPARE(json.value(QStringLiteral("language")).toString(), QStringLiteral("en")); // detected
    // The duration must be within 10 ms of the expected number of seconds.
    QVERIFY2(qAbs(json.value(QStringLiteral("duration")).toDouble() - duration) < 0.01, qPrintable(run.out));
    QCOMPARE(json.value(QStringLiteral("chunkCount")).toInt(), chunks);
    const QJsonArray segments = json.value(QStringLiteral("segments")).toArray();
    QCOMPARE(segments.size(), chunks);
    double previousEnd = 0.0;
    for (const QJsonValue &value : segments) {
        const QJsonObject segment = value.toObject();
        // A missing start or end reads as -1, which fails the ordering check below.
        const double start = segment.value(QStringLiteral("start")).toDouble(-1);
        const double end = segment.value(QStringLiteral("end")).toDouble(-1);
        // Segments are in order without overlap, and none ends more than 1 ms past the duration.
        QVERIFY2(start >= previousEnd && end > start && end <= duration + 0.001, qPrintable(run.out));
        QCOMPARE(segment.value(QStringLiteral("text")).toString(), QStringLiteral("hello world"));
        previousEnd = end;
    }
}

void TestTranscribeCommand::outputFileIsTheUsersAlone_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("existing"); // the mode of a file already there; 0: none
    QTest::addColumn<int>("mode");
    // A new transcript gets 0600 no matter how much more the umask would allow. The umask can
    // still take more away: 0600 & ~0277 = 0400.
    QTest::newRow("umask 000") << 0 << 0 << 0600;
    QTest::newRow("umask 022") << 022 << 0 << 0600;
    QTest::newRow("umask 277 takes more") << 0277 << 0 << 0400;
    // An existing file is written in place and keeps its 0644.
    QTest::newRow("a file already there keeps its mode") << 0 << 0644 << 0644;
}

// The transcript is what was said: a new one is readable by the user alone.
void TestTranscribeCommand::outputFileIsTheUsersAlone()
{
    QFETCH(int, mask);
    QFETCH(int, existing);
    QFETCH(int, mode);
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("talk.txt"));
    // For the last row the file is created beforehand, and its mode is set with chmod, which the
    // umask does not affect.
    if (existing) {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        QVERIFY(::chmod(QFile::encodeName(target).constData(), mode_t(existing)) == 0);
    }
    // The umask belongs to the process and the child inherits it. It is set only around the run
    // and restored before any check can leave the function early.
    const mode_t previous = ::umask(mode_t(mask));
    const Run run = quillet({QStringLiteral("transcribe"), QStringLiteral("--model"), m_model,
                             QStringLiteral("--output"), target, audio(QStringLiteral("short.wav"))});
    ::umask(previous);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    struct stat info {};
    QVERIFY(::stat(QFile::encodeName(target).constData(), &info) == 0);
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type bits from
    // st_mode.
    QCOMPARE(int(info.st_mode & 07777), mode);
}

void TestTranscribeCommand::unwritableOutputFailsBeforeTheWork_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("error");
    // The path lies inside a folder that does not exist; the message names both the file and the
    // missing folder.
    const QString missing = m_dir.filePath(QStringLiteral("no such folder/talk.txt"));
    QTest::newRow("a folder that does not exist")
        << missing
        << QStringLiteral("Cannot write %1: the folder %2 does not exist")
               .arg(missing, m_dir.filePath(QStringLiteral("no such folder")));
    // A trailing slash asks for a folder that isn't there, and the message words this differently
    // from a missing parent.
    const QString slash = m_dir.filePath(QStringLiteral("talks/"));
    QTest::newRow("a trailing slash, no such folder")
        << slash << QStringLiteral("Cannot write %1: no such folder").arg(slash);
    // Not even root can make a file there.
    QTest::newRow("a place nothing can be written to")
        << QStringLiteral("/proc/talk.txt") << QStringLiteral("Cannot write /proc/talk.txt: ");
}

// The target is tried before the recognition: a run over a long file must
// not end with its transcript thrown away.
void TestTranscribeCommand::unwritableOutputFailsBeforeTheWork()
{
    QFETCH(QString, target);
    QFETCH(QString, error);
    const Run run = quillet({QStringLiteral("transcribe"), QStringLiteral("--model"), m_model,
                             QStringLiteral("--output"), target, audio(QStringLiteral("short.wav"))});
    // An unwritable target is a failure with status 1, not a usage error.
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(error), qPrintable(run.err));
    // The absence of a transcribing progress line shows the target was tried before recognition
    // began.
    QVERIFY2(!run.err.contains(QStringLiteral("transcribing")), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
}

void TestTranscribeCommand::outputFileAndNothingElse()
{
    const QString target = m_dir.filePath(QStringLiteral("out/talk.srt"));
    // The parent folder is made first, since a missing one is refused before any work, as the test
    // above shows.
    QVERIFY(QDir().mkpath(QFileInfo(target).path()));
    const Run run = quillet({QStringLiteral("transcribe"), QStringLiteral("--model"), m_model,
                             QStringLiteral("--format"), QStringLiteral("srt"), QStringLiteral("--output"),
                             target, audio(QStringLiteral("short.wav"))});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    QFile written(target);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The short file gives exactly one well-formed cue.
    QCOMPARE(parseCues(QString::fromUtf8(written.readAll()), true).size(), 1);

    // A folder output with several files: one transcript per file, named after it.
    const Run several =
        quillet({QStringLiteral("transcribe"), QStringLiteral("--model"), m_model, QStringLiteral("--output"),
                 QFileInfo(target).path(), audio(QStringLiteral("short.wav")),
                 audio(QStringLiteral("two minutes.flac"))});
    QVERIFY2(several.status == 0, qPrintable(several.err));
    // entryList sorts by name, so the list compares in a fixed order; talk.srt is the first run's
    // file, still there.
    QCOMPARE(QDir(QFileInfo(target).path()).entryList(QDir::Files),
             (QStringList{QStringLiteral("short.txt"), QStringLiteral("talk.srt"),
                          QStringLiteral("two minutes.txt")}));

    // Nothing recorded anywhere else: no history, no transcript folder, no recordings.
    for (const QString &root : {QDir::homePath(), qEnvironmentVariable("XDG_DATA_HOME")}) {
        QDir data(root);
        const QStringList everything = data.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QStringList unexpected;
        for (const QString &entry : everything) {
            if (entry != QLatin1String("Quillet"))
                continue;
            QDirIterator it(data.filePath(entry), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                unexpected.append(it.next());
        }
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QLatin1Char('\n'))));
    }
}

void TestTranscribeCommand::settingsModelIsNeverDownloaded()
{
    // The settings' model ("base" by default) is not there: an error, no download.
    const QString models = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Quillet/models/whisper");
    // With no --model the settings' model is used; it is missing, so the run fails with 1.
    const Run missing = quillet({QStringLiteral("transcribe"), audio(QStringLiteral("short.wav"))});
    QCOMPARE(missing.status, 1);
    QVERIFY2(missing.err.contains(QStringLiteral("The base model is not downloaded")),
             qPrintable(missing.err));
    // There are still no files there afterwards, so nothing was fetched; entryList of a folder
    // that does not exist is empty too.
    QVERIFY(QDir(models).entryList(QDir::Files).isEmpty());

    // Once it is there (as the application downloads it), it is used.
    QVERIFY(QDir().mkpath(models));
    // The chain model is copied under the name the base model would have.
    QVERIFY(QFile::copy(m_model, models + QStringLiteral("/ggml-base.bin")));
    const Run present = quillet({QStringLiteral("transcribe"), audio(QStringLiteral("short.wav"))});
    QVERIFY2(present.status == 0, qPrintable(present.err));
    QCOMPARE(present.out, QStringLiteral("hello world\n"));
    // The copy is removed again, so later runs without --model find no base model.
    QVERIFY(QFile::remove(models + QStringLiteral("/ggml-base.bin")));
}

void TestTranscribeCommand::domainCorrections_data()
{
    QTest::addColumn<QStringList>("domain");
    QTest::addColumn<QString>("text");
    // An empty list leaves --domain out, so the settings' domain applies.
    QTest::newRow("settings' domain (general)")
        << QStringList() << QStringLiteral("the patient had an E K G\n");
    // The medical domain joins the spelled-out letters into EKG.
    QTest::newRow("medical") << QStringList{QStringLiteral("--domain"), QStringLiteral("medical")}
                             << QStringLiteral("the patient had an EKG\n");
}

void TestTranscribeCommand::domainCorrections()
{
    QFETCH(QStringList, domain);
    QFETCH(QString, text);
    // The medical test model is run on the two-minute audio, and its output is still a single line
    // despite the six chunks.
    const Run run = quillet(QStringList{QStringLiteral("transcribe"), QStringLiteral("--model"),
                                        testModel(QStringLiteral("ggml-test-medical.bin"))} +
                            domain + QStringList{audio(QStringLiteral("two minutes.wav"))});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(run.out, text);
}

void TestTranscribeCommand::help()
{
    const Run run = quillet({QStringLiteral("transcribe"), QStringLiteral("--help")});
    QCOMPARE(run.status, 0);
    // Each piece must appear somewhere in the help text on standard output: the option synopses,
    // the model and domain ids, and the exit status section.
    for (const char *option :
         {"--model ID|PATH", "--language CODE|auto", "--domain ID", "--format FORMAT", "--output PATH",
          "--help", "tiny, base, small, medium",
          "general, software, medical, legal, manufacturing, engineering", "Exit status"})
        QVERIFY2(run.out.contains(QLatin1String(option)), option);
    // Top-level --help, with no command, also exits with 0 and mentions transcribe.
    const Run top = quillet({QStringLiteral("--help")});
    QCOMPARE(top.status, 0);
    QVERIFY(top.out.contains(QStringLiteral("transcribe")));
}

// Run with no display: anything that reached for the window would fail with
// the graphical-session line (status 1) instead of its own answer.
void TestTranscribeCommand::answersWithoutAWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out"); // a pattern for the whole of standard output
    QTest::addColumn<QString>("err"); // a pattern for the whole of standard error
    // (?s) lets . match newlines, so the usage text may span several lines between its first line
    // and --version.
    const QString usage = QStringLiteral("(?s)Usage: quillet \\[COMMAND.*--version.*");
    // The version line has three dotted numbers and a commit of 12 hex digits, optionally followed
    // by -dirty; standard error must be empty.
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0
                             << QStringLiteral(
                                    "quillet \\d+\\.\\d+\\.\\d+ \\(commit [0-9a-f]{12}(-dirty)?\\)\n")
                             << QString();
    // Any word after --version is refused with 2: the word is quoted, then a blank line, then the
    // usage.
    QTest::newRow("version with more")
        << QStringList{QStringLiteral("--version"), QStringLiteral("now")} << 2 << QString()
        << QStringLiteral("quillet: unknown command or option 'now'\n\n") + usage;
    QTest::newRow("unknown command") << QStringList{QStringLiteral("frobnicate")} << 2 << QString()
                                     << QStringLiteral(
                                            "quillet: unknown command or option 'frobnicate'\n\n") +
                                            usage;
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")} << 2 << QString()
                                    << QStringLiteral("quillet: unknown command or option '--bogus'\n\n") +
                                           usage;
    // -platform belongs to Qt, but without its value it is reported as unknown rather than passed
    // on.
    QTest::newRow("Qt's option without its value")
        << QStringList{QStringLiteral("-platform")} << 2 << QString()
        << QStringLiteral("quillet: unknown command or option '-platform'\n\n") + usage;
    // No arguments means the window. With no display the run fails with 1 and points to the
    // transcribe command.
    QTest::newRow("no display") << QStringList() << 1 << QString()
                                << QStringLiteral(
                                       "quillet: the window needs a graphical session \\(X11 or Wayland\\), "
                                       "and neither DISPLAY nor WAYLAND_DISPLAY is set; to transcribe "
                                       "audio files without one, use: quillet transcribe FILE\n");
    // A valid Qt option still asks for the window and gets the same answer; [^\n]* covers the rest
    // of that line.
    QTest::newRow("no display, with Qt's option")
        << QStringList{QStringLiteral("-style"), QStringLiteral("Fusion")} << 1 << QString()
        << QStringLiteral("quillet: the window needs a graphical session[^\n]*quillet transcribe FILE\n");
}

void TestTranscribeCommand::answersWithoutAWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const Run run = quillet(arguments);
    QCOMPARE(run.status, status);
    // anchoredPattern makes each pattern match the whole output, so an empty pattern matches only
    // empty output.
    const auto whole = [](const QString &pattern) {
        return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
    };
    QVERIFY2(whole(out).match(run.out).hasMatch(), qPrintable(run.out));
    QVERIFY2(whole(err).match(run.err).hasMatch(), qPrintable(run.err));
}

// The test process itself needs no display either; only the child runs are checked for one.
QTEST_GUILESS_MAIN(TestTranscribeCommand)
#include "tst_transcribe_command.moc"
