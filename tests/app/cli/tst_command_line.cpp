// The command line's parts: option parsing, transcript formats and progress.

#include "app/cli/command_line.h"
#include "app/cli/progress_reporter.h"
#include "app/cli/transcribe_options.h"
#include "app/cli/transcript_formats.h"
#include "app/cli/window_arguments.h"
#include "app/provider_initializer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using std::chrono::milliseconds;

// QtTest runs each private slot as a test function and pairs a slot named X_data with X to feed it
// rows; initTestCase runs before all of them. m_dir provides a real, existing folder, which the
// --output checks need, and is removed along with the object.
class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void parsesOptions();
    void refusesUsage_data();
    void refusesUsage();
    void outputPaths();
    void commandsAreRecognised_data();
    void commandsAreRecognised();
    void windowArguments_data();
    void windowArguments();
    void timestamps();
    void formats();
    void progressOnATerminal();
    void progressInALog();

private:
    QTemporaryDir m_dir;
};

void TestCommandLine::initTestCase()
{
    ProviderInitializer::initialize(); // the built-in domains
    // Every output row below builds its paths from m_dir, so a folder that failed to be created
    // would make those rows fail for the wrong reason.
    QVERIFY(m_dir.isValid());
}

void TestCommandLine::parsesOptions()
{
    // Options and files interleave in any order, and both --model=small and --model small forms
    // are read. Everything after -- is a file even when it starts with dashes, so "--odd
    // name.flac" lands in files with its space kept.
    const TranscribeOptions options = TranscribeCommandLine::parse(
        {QStringLiteral("--model=small"), QStringLiteral("--language"), QStringLiteral("de"),
         QStringLiteral("a.wav"), QStringLiteral("--domain"), QStringLiteral("legal"),
         QStringLiteral("--format"), QStringLiteral("vtt"), QStringLiteral("--output"), m_dir.path(),
         QStringLiteral("b.mp3"), QStringLiteral("--"), QStringLiteral("--odd name.flac")});
    TranscribeOptions expected;
    expected.model = QStringLiteral("small");
    expected.language = QStringLiteral("de");
    expected.domain = QStringLiteral("legal");
    expected.format = TranscriptFormat::vtt;
    expected.output = m_dir.path();
    expected.files = {QStringLiteral("a.wav"), QStringLiteral("b.mp3"), QStringLiteral("--odd name.flac")};
    // The parsed options must equal the expected ones in every field, with the files kept in the
    // order they were given.
    QVERIFY(options == expected);

    // With only a file, the format falls back to txt and every optional setting stays unset. -h
    // alone sets help without needing a file, and "auto" is kept as a literal language rather than
    // left unset.
    const TranscribeOptions defaults = TranscribeCommandLine::parse({QStringLiteral("talk.wav")});
    QCOMPARE(defaults.format, TranscriptFormat::txt);
    QVERIFY(!defaults.model && !defaults.language && !defaults.domain && !defaults.output && !defaults.help);
    QVERIFY(TranscribeCommandLine::parse({QStringLiteral("-h")}).help);
    QCOMPARE(*TranscribeCommandLine::parse(
                  {QStringLiteral("--language"), QStringLiteral("auto"), QStringLiteral("x.wav")})
                  .language,
             QStringLiteral("auto"));
}

void TestCommandLine::refusesUsage_data()
{
    // Each row pairs arguments with a piece of the expected message; the check is a substring
    // match, so a row gives only the stable part, such as "would both be written to" without the
    // paths.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QString folder = m_dir.path();
    QTest::newRow("nothing") << QStringList() << QStringLiteral("No audio file given");
    // --model= with nothing after the equals sign is refused rather than treated as if the option
    // were absent.
    QTest::newRow("empty model") << QStringList{QStringLiteral("--model="), QStringLiteral("a.wav")}
                                 << QStringLiteral("--model needs a model id or a model file");
    // Language and domain ids are matched case-sensitively: "EN" and "Medical" are refused,
    // although en and medical are accepted elsewhere.
    QTest::newRow("language in capitals")
        << QStringList{QStringLiteral("--language"), QStringLiteral("EN"), QStringLiteral("a.wav")}
        << QStringLiteral("Unknown language \"EN\"");
    QTest::newRow("domain in capitals")
        << QStringList{QStringLiteral("--domain"), QStringLiteral("Medical"), QStringLiteral("a.wav")}
        << QStringLiteral("Unknown domain \"Medical\"");
    // A path inside the folder that is not itself a folder cannot take several transcripts.
    QTest::newRow("several files into one file")
        << QStringList{QStringLiteral("--output"), folder + QStringLiteral("/all.txt"),
                       QStringLiteral("a.wav"), QStringLiteral("b.wav")}
        << QStringLiteral("--output must be an existing folder when several files are given");
    // x/talk.wav and y/talk.mp3 would both map to talk.txt in the folder, because only the base
    // name is kept.
    QTest::newRow("two inputs with one name into a folder")
        << QStringList{QStringLiteral("--output"), folder, QStringLiteral("x/talk.wav"),
                       QStringLiteral("y/talk.mp3")}
        << QStringLiteral("would both be written to");
    // The /./ spelling names the same file as the input, so the comparison has to be made on the
    // resolved path, not on the text.
    QTest::newRow("output over an input by another name")
        << QStringList{QStringLiteral("--output"), folder + QStringLiteral("/./a.wav"),
                       folder + QStringLiteral("/a.wav")}
        << QStringLiteral("--output would overwrite the input file");
    // vtt for several files cannot go to standard output, so it needs a folder.
    QTest::newRow("vtt of several files")
        << QStringList{QStringLiteral("--format=vtt"), QStringLiteral("a.wav"), QStringLiteral("b.wav")}
        << QStringLiteral("vtt of several files needs --output with a folder");
}

void TestCommandLine::refusesUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // parse must throw UsageError. Returning normally fails the row, and an exception of any other
    // type is not caught here.
    try {
        TranscribeCommandLine::parse(arguments);
        QFAIL("no usage error");
    } catch (const UsageError &error) {
        // The full message is printed on failure, so a change in wording shows at once.
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
    }
}

void TestCommandLine::outputPaths()
{
    TranscribeOptions options;
    options.format = TranscriptFormat::srt;
    // Without --output there is no path. With a folder, the input's name is kept up to its last
    // suffix and takes the format's suffix instead: talk.v2.wav becomes talk.v2.srt.
    QCOMPARE(TranscribeCommandLine::outputPathFor(options, QStringLiteral("/a/talk.wav")), std::nullopt);
    options.output = m_dir.path();
    QCOMPARE(*TranscribeCommandLine::outputPathFor(options, QStringLiteral("/a/talk.v2.wav")),
             m_dir.filePath(QStringLiteral("talk.v2.srt")));
    // A path that is not a folder is used as it stands, whatever the input is called.
    options.output = QStringLiteral("/b/subtitles.srt");
    QCOMPARE(*TranscribeCommandLine::outputPathFor(options, QStringLiteral("/a/talk.wav")),
             QStringLiteral("/b/subtitles.srt"));
}

void TestCommandLine::commandsAreRecognised_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("command");
    // argv[0] is the program name. Only a known command word, --help or --version counts as a
    // command; a secondary window's arguments, Qt's own options and unknown words do not.
    QTest::newRow("no arguments: the window") << QStringList{QStringLiteral("quillet")} << false;
    QTest::newRow("secondary window")
        << QStringList{QStringLiteral("quillet"), QStringLiteral("multi_window"), QStringLiteral("1"),
                       QStringLiteral("settings")}
        << false;
    QTest::newRow("transcribe") << QStringList{QStringLiteral("quillet"), QStringLiteral("transcribe")}
                                << true;
    QTest::newRow("help") << QStringList{QStringLiteral("quillet"), QStringLiteral("--help")} << true;
    QTest::newRow("version") << QStringList{QStringLiteral("quillet"), QStringLiteral("--version")} << true;
    QTest::newRow("an unknown word") << QStringList{QStringLiteral("quillet"), QStringLiteral("frobnicate")}
                                     << false;
    QTest::newRow("a Qt option") << QStringList{QStringLiteral("quillet"), QStringLiteral("-platform"),
                                                QStringLiteral("offscreen")}
                                 << false;
}

void TestCommandLine::commandsAreRecognised()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, command);
    // argv needs char pointers that stay valid. storage owns the bytes and outlives the call, and
    // the pointers are collected in a second pass, only once storage is complete.
    QList<QByteArray> storage;
    std::vector<char *> argv;
    for (const QString &argument : arguments)
        storage.append(argument.toLocal8Bit());
    for (QByteArray &bytes : storage)
        argv.push_back(bytes.data());
    QCOMPARE(CommandLine::isCommand(int(argv.size()), argv.data()), command);
}

void TestCommandLine::windowArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("unknown"); // empty: all known
    QTest::newRow("none") << QStringList() << QString();
    // -platform takes a value, so the xcb after it is consumed rather than reported.
    QTest::newRow("Qt's option with its value")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb")} << QString();
    // Long forms with two dashes and =value are accepted as well as the single-dash ones.
    QTest::newRow("two dashes and =")
        << QStringList{QStringLiteral("--style=Material"), QStringLiteral("-reverse")} << QString();
    // -reverse is a flag: the word after it is not its value and is reported as unknown.
    QTest::newRow("a value is not taken for an option")
        << QStringList{QStringLiteral("-reverse"), QStringLiteral("xcb")} << QStringLiteral("xcb");
    // A flag given =value is reported whole, exactly as written.
    QTest::newRow("a flag given a value")
        << QStringList{QStringLiteral("-reverse=yes")} << QStringLiteral("-reverse=yes");
    // -style consumes Fusion; -platform at the end lacks its value and is the one reported.
    QTest::newRow("the value missing")
        << QStringList{QStringLiteral("-style"), QStringLiteral("Fusion"), QStringLiteral("-platform")}
        << QStringLiteral("-platform");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")} << QStringLiteral("--bogus");
    QTest::newRow("unknown word after Qt's")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("frobnicate")}
        << QStringLiteral("frobnicate");
    // The secondary window's three words are all known, including a page id that contains a colon.
    QTest::newRow("secondary window") << QStringList{QStringLiteral("multi_window"), QStringLiteral("1"),
                                                     QStringLiteral("settings:general")}
                                      << QString();
}

void TestCommandLine::windowArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, unknown);
    // firstUnknown returns no value when every argument is known; value_or maps that to an empty
    // string so it compares with the rows' empty column.
    QCOMPARE(WindowArguments::firstUnknown(arguments).value_or(QString()), unknown);
}

void TestCommandLine::timestamps()
{
    // Worked example: 3723004 ms is 1 h (3600000) + 2 min (120000) + 3 s (3000) + 4 ms, so
    // 01:02:03,004. The second argument is the separator before the milliseconds: a comma for SRT,
    // a dot for WebVTT.
    QCOMPARE(TranscriptFormats::timestamp(milliseconds(0), QLatin1Char(',')), QStringLiteral("00:00:00,000"));
    QCOMPARE(TranscriptFormats::timestamp(milliseconds(3723004), QLatin1Char(',')),
             QStringLiteral("01:02:03,004"));
    // Hours are neither wrapped at 24 nor capped at two digits: 100 h plus 59999 ms gives
    // 100:00:59.999.
    QCOMPARE(TranscriptFormats::timestamp(milliseconds(100 * 3600000 + 59999), QLatin1Char('.')),
             QStringLiteral("100:00:59.999"));
}

void TestCommandLine::formats()
{
    // One transcript serves all four formats: it has markup characters, a segment whose text holds
    // a blank line, and a duration of 61.5 s.
    FileTranscript transcript;
    transcript.text = QStringLiteral("a <b> & c");
    transcript.language = QStringLiteral("en");
    transcript.duration = milliseconds(61500);
    transcript.chunkCount = 3;
    transcript.segments = {
        TranscriptSegment{milliseconds(0), milliseconds(1500), QStringLiteral("a <b>")},
        TranscriptSegment{milliseconds(1500), milliseconds(61500), QStringLiteral("&\n\nc")}};

    // txt writes the whole text once, with a final newline, and ignores the segments.
    QCOMPARE(TranscriptFormats::render(TranscriptFormat::txt, QStringLiteral("f.wav"), transcript),
             QByteArray("a <b> & c\n"));
    // SRT numbers its cues from 1 and keeps < and & as they are. It turns the blank line inside
    // the second segment into a single space, since a blank line would end the cue.
    QCOMPARE(TranscriptFormats::render(TranscriptFormat::srt, QStringLiteral("f.wav"), transcript),
             QByteArray("1\n00:00:00,000 --> 00:00:01,500\na <b>\n\n"
                        "2\n00:00:01,500 --> 00:01:01,500\n& c\n\n"));
    // WebVTT starts with its header and a blank line, has no cue numbers, and escapes &, < and >
    // as entities.
    QCOMPARE(TranscriptFormats::render(TranscriptFormat::vtt, QStringLiteral("f.wav"), transcript),
             QByteArray("WEBVTT\n\n00:00:00.000 --> 00:00:01.500\na &lt;b&gt;\n\n"
                        "00:00:01.500 --> 00:01:01.500\n&amp; c\n\n"));
    const QByteArray json =
        TranscriptFormats::render(TranscriptFormat::json, QStringLiteral("f.wav"), transcript);
    // JSON comes as a single line with one trailing newline. Times are in seconds, so 61500 ms
    // reads back as 61.5.
    QVERIFY(json.endsWith('\n') && json.count('\n') == 1);
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    QCOMPARE(object.value(QStringLiteral("duration")).toDouble(), 61.5);
    QCOMPARE(object.value(QStringLiteral("chunkCount")).toInt(), 3);
    QCOMPARE(object.value(QStringLiteral("segments"))
                 .toArray()
                 .at(1)
                 .toObject()
                 .value(QStringLiteral("end"))
                 .toDouble(),
             61.5);
}

namespace {

QByteArray captured(const std::function<void(ProgressReporter &)> &steps, bool terminal)
{
    // Runs the steps against a reporter that writes to a temporary file, and returns what was
    // written, up to 4096 bytes. The inner scope ends the reporter before the file is rewound, so
    // any output from its destruction is included.
    std::FILE *stream = std::tmpfile();
    {
        ProgressReporter progress(stream, terminal);
        steps(progress);
    }
    std::rewind(stream);
    QByteArray bytes(4096, '\0');
    // fread returns the count it actually read, so the array is cut to the written length.
    bytes.resize(qsizetype(std::fread(bytes.data(), 1, size_t(bytes.size()), stream)));
    std::fclose(stream);
    return bytes;
}

void chunks(ProgressReporter &progress)
{
    // One file goes through a step, two chunks and done, then another file reports an error; both
    // progress tests share this sequence.
    progress.step(QStringLiteral("talk.mp3"), QStringLiteral("transcribing"));
    progress.chunk(QStringLiteral("talk.mp3"), 1, 3);
    progress.chunk(QStringLiteral("talk.mp3"), 3, 3);
    progress.done(QStringLiteral("talk.mp3"));
    progress.error(QStringLiteral("bad.wav"), QStringLiteral("Invalid WAV file: too small"));
}

} // namespace

void TestCommandLine::progressOnATerminal()
{
    // On a terminal each update rewrites one line: \r returns to its start and ESC [K clears it.
    // The 30-wide bar shows chunks finished before the current one, so chunk 1 of 3 fills none and
    // chunk 3 of 3 fills (3−1)/3 × 30 = 20. done only clears the line, and the error goes on a
    // line of its own after the program's prefix.
    QCOMPARE(captured(chunks, true),
             QByteArray("talk.mp3: transcribing"
                        "\r\033[Ktalk.mp3 [------------------------------] chunk 1 of 3"
                        "\r\033[Ktalk.mp3 [####################----------] chunk 3 of 3"
                        "\r\033[K"
                        "quillet: bad.wav: Invalid WAV file: too small\n"));
}

void TestCommandLine::progressInALog()
{
    // When not on a terminal there are no control codes and no bar, and every event, done
    // included, is a whole line.
    QCOMPARE(captured(chunks, false), QByteArray("talk.mp3: transcribing\n"
                                                 "talk.mp3: chunk 1 of 3\n"
                                                 "talk.mp3: chunk 3 of 3\n"
                                                 "talk.mp3: done\n"
                                                 "quillet: bad.wav: Invalid WAV file: too small\n"));
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
