// Transcript files: the exact bytes of a save, names that never overwrite,
// listing order and filter, read/rename/delete with their refusals, the two
// header readers, the browser's display name, and the desktop opener's
// argument list.

#include "core/output/transcription_format.h"
#include "features/recording/models/transcription_file_display.h"
#include "platform/macos/transcription_file_service_macos.h"
#include "support/await_task.h"
#include "support/file_fixtures.h"
#include "support/log_capture.h"

#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// A fixed clock for every save. The Date line keeps its seconds, while the name stamp keeps only
// hours and minutes, so 09:05:04 gives "09-05" and the expected paths and bytes can be exact.
const QDateTime saveTime(QDate(2025, 3, 7), QTime(9, 5, 4));

using Header = QList<std::pair<QString, QString>>;

// Each service gets this fixed clock. By default the opener names the program "true", which exits
// at once without opening anything.
std::unique_ptr<TranscriptionFileServiceMacOS>
makeService(DesktopOpener opener = DesktopOpener(QStringLiteral("true"), false))
{
    return std::make_unique<TranscriptionFileServiceMacOS>(std::move(opener), [] { return saveTime; });
}

} // namespace

class TestTranscriptionFileService : public QObject {
    Q_OBJECT

private slots:
    void savedFileBytes_data();
    void savedFileBytes();
    void savesInTheSameMinuteKeepEveryTranscript();
    void saveFailuresAreReported();
    void listingOrderAndFilter();
    void readAndDelete();
    void rename_data();
    void rename();
    void metadataFromContent_data();
    void metadataFromContent();
    void displayParser_data();
    void displayParser();
    void displayName_data();
    void displayName();
    void openAndRevealPassAnArgumentList();
};

void TestTranscriptionFileService::savedFileBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("source");
    QTest::addColumn<TranscriptionFileSource>("kind");
    QTest::addColumn<std::optional<double>>("duration");
    QTest::addColumn<std::optional<double>>("confidence");
    QTest::addColumn<QString>("relativePath");
    // The exact bytes on disk: a title, then Date, Type and Source lines, Duration and Confidence
    // lines only when given, then a blank line, "---", a blank line, the text and a closing
    // newline.
    QTest::addColumn<QByteArray>("bytes");

    const auto none = std::optional<double>();
    // Live recordings go to Live and uploads to Files. The name is the source's base without its
    // extension, then "_" and the stamp.
    QTest::newRow("dictation, no duration or confidence")
        << "Hello world."
        << "recording_2025-03-07T09.04.12.wav" << TranscriptionFileSource::liveRecording << none << none
        << "Live/recording_2025-03-07T09.04.12_2025-03-07_09-05.txt"
        << QByteArray("# Transcription\nDate: 2025-03-07 09:05:04\nType: Live Recording\n"
                      "Source: recording_2025-03-07T09.04.12.wav\n\n---\n\nHello world.\n");
    // In the name, spaces become hyphens and the colon becomes "_", so "My Talk: Take 1" becomes
    // "My-Talk_-Take-1". The Source line keeps the original. A duration of 5.0 prints as "5.0s"
    // and a confidence of 0.874 as 87%.
    QTest::newRow("upload with both, colon and spaces in the name")
        << "Text"
        << "My Talk: Take 1.m4a" << TranscriptionFileSource::fileUpload << std::optional<double>(5.0)
        << std::optional<double>(0.874) << "Files/My-Talk_-Take-1_2025-03-07_09-05.txt"
        << QByteArray(
               "# Transcription\nDate: 2025-03-07 09:05:04\nType: File Upload\nSource: My Talk: Take 1.m4a\n"
               "Duration: 5.0s\nConfidence: 87%\n\n---\n\nText\n");
    // The duration keeps one decimal, so 12.34 gives 12.3s. A confidence of 0.875 is 87.5 percent
    // and rounds up to 88%.
    QTest::newRow("one decimal, half a percent rounds up")
        << "x"
        << "a.wav" << TranscriptionFileSource::liveRecording << std::optional<double>(12.34)
        << std::optional<double>(0.875) << "Live/a_2025-03-07_09-05.txt"
        << QByteArray("# Transcription\nDate: 2025-03-07 09:05:04\nType: Live Recording\nSource: a.wav\n"
                      "Duration: 12.3s\nConfidence: 88%\n\n---\n\nx\n");
    // Each optional line is written on its own: here only Confidence appears, and 1.0 gives 100%.
    QTest::newRow("confidence only")
        << "x"
        << "a.wav" << TranscriptionFileSource::liveRecording << none << std::optional<double>(1.0)
        << "Live/a_2025-03-07_09-05.txt"
        << QByteArray("# Transcription\nDate: 2025-03-07 09:05:04\nType: Live Recording\nSource: a.wav\n"
                      "Confidence: 100%\n\n---\n\nx\n");
    // In "  - a  b -", runs of white space become one hyphen, runs of hyphens merge, and hyphens
    // at either end are trimmed, which leaves "a-b".
    QTest::newRow("white space and hyphen runs")
        << "x"
        << "  - a  b -.wav" << TranscriptionFileSource::liveRecording << none << none
        << "Live/a-b_2025-03-07_09-05.txt"
        << QByteArray(
               "# Transcription\nDate: 2025-03-07 09:05:04\nType: Live Recording\nSource:   - a  b -.wav\n"
               "\n---\n\nx\n");
    // A base of only spaces sanitises to nothing, so the name starts with the "_" before the
    // stamp.
    QTest::newRow("empty base")
        << "x"
        << "   " << TranscriptionFileSource::fileUpload << none << none << "Files/_2025-03-07_09-05.txt"
        << QByteArray("# Transcription\nDate: 2025-03-07 09:05:04\nType: File Upload\nSource:    \n"
                      "\n---\n\nx\n");
    // The directory part is dropped, and each of < > | ? * " and backslash becomes its own "_"
    // without merging. So "a<b>|c?*\"d\\e" becomes "a_b__c___d_e"; the backslash is not a path
    // separator here.
    QTest::newRow("path, refused characters, leading-dot name")
        << "x"
        << "/tmp/in/a<b>|c?*\"d\\e.flac" << TranscriptionFileSource::fileUpload << none << none
        << "Files/a_b__c___d_e_2025-03-07_09-05.txt"
        << QByteArray("# Transcription\nDate: 2025-03-07 09:05:04\nType: File Upload\n"
                      "Source: /tmp/in/a<b>|c?*\"d\\e.flac\n\n---\n\nx\n");
    // The text is written unchanged, with its leading spaces and its own final newline, and one
    // more newline follows. A name that is only a dot-name, ".hidden", keeps its leading dot as
    // the base.
    QTest::newRow("text kept as it is, UTF-8")
        << "  Grüße —\nzweite Zeile\n"
        << ".hidden" << TranscriptionFileSource::liveRecording << none << none
        << "Live/.hidden_2025-03-07_09-05.txt"
        << QByteArray("# Transcription\nDate: 2025-03-07 09:05:04\nType: Live Recording\nSource: .hidden\n"
                      "\n---\n\n  Gr\xc3\xbc\xc3\x9f"
                      "e \xe2\x80\x94\nzweite Zeile\n\n");
}

void TestTranscriptionFileService::savedFileBytes()
{
    QFETCH(QString, text);
    QFETCH(QString, source);
    QFETCH(TranscriptionFileSource, kind);
    QFETCH(std::optional<double>, duration);
    QFETCH(std::optional<double>, confidence);
    QFETCH(QString, relativePath);
    QFETCH(QByteArray, bytes);

    TemporaryHome home;
    LogCapture log;
    auto service = makeService();
    const QString path = awaitTask(service->saveTranscription(text, source, kind, duration, confidence));
    // Saved paths lie under home.root(), which defaultDirectory also returns.
    QCOMPARE(path, home.root() + QLatin1Char('/') + relativePath);
    QCOMPARE(readBytes(path), bytes);
    // Counts rather than matches the full line, and expects exactly one log entry per save.
    QCOMPARE(log.count(QStringLiteral("Saved transcription to: ")), 1); // long paths wrap in the log frame
    QCOMPARE(service->defaultDirectory(), home.root());
}

// Four saves from one source in the same minute get names that never collide: the plain name, then
// "-2", "-3" and so on, placed before the stamp.
void TestTranscriptionFileService::savesInTheSameMinuteKeepEveryTranscript()
{
    TemporaryHome home;
    auto service = makeService();
    const QString live = home.root() + QStringLiteral("/Live/");

    const QString first =
        awaitTask(service->saveTranscription("first", "rec.wav", TranscriptionFileSource::liveRecording));
    const QString second =
        awaitTask(service->saveTranscription("second", "rec.wav", TranscriptionFileSource::liveRecording));
    // A link at the next free name is taken, not followed.
    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("victim"));
    writeFile(victim, "untouched");
    // A symlink put at the "-3" name counts as taken, so the third save lands at "-4" and the
    // link's target keeps its content.
    QVERIFY(QFile::link(victim, live + QStringLiteral("rec-3_2025-03-07_09-05.txt")));
    const QString fourth =
        awaitTask(service->saveTranscription("fourth", "rec.wav", TranscriptionFileSource::liveRecording));

    QCOMPARE(first, live + QStringLiteral("rec_2025-03-07_09-05.txt"));
    QCOMPARE(second, live + QStringLiteral("rec-2_2025-03-07_09-05.txt"));
    QCOMPARE(fourth, live + QStringLiteral("rec-4_2025-03-07_09-05.txt"));
    QVERIFY(readBytes(first).endsWith("\n---\n\nfirst\n"));
    QVERIFY(readBytes(second).endsWith("\n---\n\nsecond\n"));
    QVERIFY(readBytes(fourth).endsWith("\n---\n\nfourth\n"));
    QCOMPARE(readBytes(victim), QByteArray("untouched"));

    // The numbered names are listed and keep the stamp the browser strips.
    QStringList displayNames;
    // The link at "-3" is listed like the others. The display name strips the stamp but keeps the
    // "-N" suffix.
    for (const TranscriptionFile &file : awaitTask(service->listTranscriptions()))
        displayNames << TranscriptionFileDisplay::displayName(file);
    displayNames.sort();
    QCOMPARE(displayNames, QStringList({"rec", "rec-2", "rec-3", "rec-4"}));

    // The header still names the source, so pairing finds every copy.
    QCOMPARE(TranscriptionMetadata::fromContent(QString::fromUtf8(readBytes(second))).sourceName,
             std::optional<QString>(QStringLiteral("rec.wav")));
}

void TestTranscriptionFileService::saveFailuresAreReported()
{
    {
        TemporaryHome home;
        // With HOME unset, saving and listing both fail with the same message.
        qunsetenv("HOME");
        auto service = makeService();
        QCOMPARE(errorOf(service->saveTranscription("x", "a.wav", TranscriptionFileSource::liveRecording)),
                 QStringLiteral("Exception: HOME environment variable not set"));
        QCOMPARE(errorOf(service->listTranscriptions()),
                 QStringLiteral("Exception: HOME environment variable not set"));
    }
    {
        TemporaryHome home;
        // A regular file where the Live folder should be makes directory creation fail.
        writeFile(home.root() + QStringLiteral("/Live"), "a file where the folder should be");
        auto service = makeService();
        const QString error =
            errorOf(service->saveTranscription("x", "a.wav", TranscriptionFileSource::liveRecording));
        QVERIFY2(error.startsWith(QStringLiteral("FileSystemException: Cannot create directory")),
                 qPrintable(error));
    }
    {
        // A write cut short (here by a file size limit) is a failure, and the
        // partial file is not left behind to be listed.
        TemporaryHome home;
        auto service = makeService();
        service->defaultDirectory();
        // Files is made beforehand so the failure comes from the write itself and not from
        // creating a folder.
        QDir().mkpath(home.root() + QStringLiteral("/Files"));
        // SIGXFSZ is ignored so that passing the limit makes the write fail instead of killing the
        // test. The 20-byte limit is below the header's size.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        rlimit small = previous;
        small.rlim_cur = 20;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const QString error = errorOf(service->saveTranscription(QString(200, QLatin1Char('x')), "a.mp3",
                                                                 TranscriptionFileSource::fileUpload));
        // The limit and the signal handler are restored before any check, because a failed check
        // returns from the test at once and would leave them in place.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
        QVERIFY2(error.startsWith(QStringLiteral("FileSystemException: Cannot write file, path = '") +
                                  home.root() + QStringLiteral("/Files/a_2025-03-07_09-05.txt'")),
                 qPrintable(error));
        // The partially written file is removed, so a later listing cannot show it.
        QVERIFY(!QFileInfo::exists(home.root() + QStringLiteral("/Files/a_2025-03-07_09-05.txt")));
    }
}

void TestTranscriptionFileService::listingOrderAndFilter()
{
    TemporaryHome home;
    auto service = makeService();
    // On first use the root holds nothing, so the listing is empty.
    QCOMPARE(awaitTask(service->listTranscriptions()), QList<TranscriptionFile>()); // root made empty

    const QString root = home.root();
    // The modification times are set a day back, at offsets from 10 s to 60 s.
    const QDateTime base = QDateTime::currentDateTime().addDays(-1);
    writeFile(root + QStringLiteral("/x.txt"), "in the root", base.addSecs(50));
    writeFile(root + QStringLiteral("/Live/y.txt"), "y", base.addSecs(10));
    writeFile(root + QStringLiteral("/Live/z.TXT"), "upper case", base.addSecs(60));
    writeFile(root + QStringLiteral("/Live/notes.md"), "md", base.addSecs(60));
    writeFile(root + QStringLiteral("/Live/deeper/d.txt"), "too deep", base.addSecs(60));
    writeFile(root + QStringLiteral("/Files/a.txt"), "aaaa", base.addSecs(30));
    writeFile(root + QStringLiteral("/Other/b.txt"), "bb", base.addSecs(20));
    QTemporaryDir linked;
    writeFile(linked.filePath(QStringLiteral("c.txt")), "ccc", base.addSecs(40));
    QVERIFY(QFile::link(linked.path(), root + QStringLiteral("/Linked")));

    const QList<TranscriptionFile> files = awaitTask(service->listTranscriptions());
    QStringList paths;
    for (const TranscriptionFile &file : files)
        paths << file.path.mid(root.size() + 1);
    // Only .txt files lying exactly one folder below the root are listed, newest first (40, 30,
    // 20, 10 s). That leaves out the root's x.txt, z.TXT because the suffix is case-sensitive,
    // notes.md and deeper/d.txt. The symlinked folder is followed.
    QCOMPARE(paths, QStringList({"Linked/c.txt", "Files/a.txt", "Other/b.txt", "Live/y.txt"}));
    // Its size is the 4 bytes of "aaaa", its modified time is the one written, and toString shows
    // the name and the creation time in ISO form with milliseconds.
    const TranscriptionFile &a = files.at(1);
    QCOMPARE(a.name, QStringLiteral("a.txt"));
    QCOMPARE(a.size, 4);
    QCOMPARE(a.modified, base.addSecs(30));
    QVERIFY(a.created.isValid());
    QCOMPARE(a.toString(),
             QStringLiteral("TranscriptionFile(a.txt, %1)").arg(a.created.toString(Qt::ISODateWithMs)));
}

void TestTranscriptionFileService::readAndDelete()
{
    TemporaryHome home;
    LogCapture log;
    auto service = makeService();
    const QString path =
        awaitTask(service->saveTranscription("Grüße", "a.wav", TranscriptionFileSource::liveRecording));
    // Reading returns the whole file, header included, with the UTF-8 text decoded.
    QVERIFY(awaitTask(service->readTranscription(path)).endsWith(QStringLiteral("\n---\n\nGrüße\n")));

    const QString missing = home.root() + QStringLiteral("/Live/missing.txt");
    QCOMPARE(errorOf(service->readTranscription(missing)),
             QStringLiteral("Exception: File not found: ") + missing);

    awaitTask(service->deleteTranscription(path));
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(log.contains(QStringLiteral("Deleted transcription: ")));
    log.clear();
    // Deleting a missing file succeeds ("no error" means none), but nothing is logged for it.
    QCOMPARE(errorOf(service->deleteTranscription(missing)), QStringLiteral("no error"));
    QVERIFY(!log.contains(QStringLiteral("Deleted transcription")));
}

void TestTranscriptionFileService::rename_data()
{
    QTest::addColumn<QString>("newName");
    // When this is empty the rename must be refused, and the file system must be left as it was.
    QTest::addColumn<QString>("expectedName"); // empty: refused
    QTest::addColumn<QString>("error");

    const QString invalid = QStringLiteral("Exception: Invalid characters in file name");
    // Spaces become hyphens and ".txt" is added. A ".txt" the name already has is kept, another
    // extension is replaced, and a doubled ".txt" keeps one.
    QTest::newRow("words") << "Meeting notes"
                           << "Meeting-notes.txt"
                           << "no error";
    QTest::newRow("with .txt") << "notes.txt"
                               << "notes.txt"
                               << "no error";
    QTest::newRow("other extension dropped") << "a.b"
                                             << "a.txt"
                                             << "no error";
    QTest::newRow("double .txt") << "x.txt.txt"
                                 << "x.txt"
                                 << "no error";
    // Renaming a file to its own name is not refused as taken.
    QTest::newRow("own name") << "a_2025-01-01_10-00.txt"
                              << "a_2025-01-01_10-00.txt"
                              << "no error";
    // Characters are sanitised as in saving, so the colon becomes "_".
    QTest::newRow("colon replaced") << "a:b"
                                    << "a_b.txt"
                                    << "no error";
    // An existing file refuses the name. So does a dangling link, even though nothing exists at
    // its target.
    QTest::newRow("taken") << "taken"
                           << ""
                           << "Exception: File already exists: taken.txt";
    QTest::newRow("dangling link at the name") << "link"
                                               << ""
                                               << "Exception: File already exists: link.txt";
    // A "..", a "/" or a backslash anywhere in the name is refused before any sanitising, so a
    // rename cannot leave the folder.
    QTest::newRow("parent folder") << "../escaped"
                                   << "" << invalid;
    QTest::newRow("absolute path") << "/tmp/escaped"
                                   << "" << invalid;
    QTest::newRow("sub folder") << "sub/name"
                                << "" << invalid;
    QTest::newRow("backslash") << "a\\b"
                               << "" << invalid;
    QTest::newRow("dot dot") << ".."
                             << "" << invalid;
    // A name that sanitises to nothing would make the hidden file ".txt".
    const QString empty = QStringLiteral("Exception: Please enter a file name");
    // Names that are empty after trimming white space, hyphens, dots and the extension are refused
    // rather than turned into ".txt".
    QTest::newRow("empty") << ""
                           << "" << empty;
    QTest::newRow("spaces") << "   "
                            << "" << empty;
    QTest::newRow("tab and line break") << "\t\n"
                                        << "" << empty;
    QTest::newRow("dashes") << "---"
                            << "" << empty;
    QTest::newRow("dashes and spaces") << " - - "
                                       << "" << empty;
    QTest::newRow("only the extension") << ".txt"
                                        << "" << empty;
    QTest::newRow("space before the extension") << " .txt"
                                                << "" << empty;
    QTest::newRow("only the extension twice") << ".txt.txt"
                                              << "" << empty;
    QTest::newRow("three dots") << "..."
                                << "" << empty;
    // A single leading dot is dropped, so ".notes" becomes "notes.txt" and the result is not
    // hidden.
    QTest::newRow("leading dot dropped") << ".notes"
                                         << "notes.txt"
                                         << "no error";
    QTest::newRow("one character") << "x"
                                   << "x.txt"
                                   << "no error";
}

void TestTranscriptionFileService::rename()
{
    QFETCH(QString, newName);
    QFETCH(QString, expectedName);
    QFETCH(QString, error);

    TemporaryHome home;
    LogCapture log;
    auto service = makeService();
    const QString folder = home.root() + QStringLiteral("/Live/");
    const QString original = folder + QStringLiteral("a_2025-01-01_10-00.txt");
    writeFile(original, "original");
    writeFile(folder + QStringLiteral("taken.txt"), "taken");
    // link.txt points to a path that does not exist, a dangling link for the "dangling link" row.
    QVERIFY(QFile::link(home.path() + QStringLiteral("/nowhere"), folder + QStringLiteral("link.txt")));

    // Finds a file's creation time through the listing. It is invalid if the path is not listed.
    const auto createdOf = [&](const QString &path) {
        for (const TranscriptionFile &file : awaitTask(service->listTranscriptions())) {
            if (file.path == path)
                return file.created;
        }
        return QDateTime();
    };
    const QDateTime created = createdOf(original);
    QVERIFY(created.isValid());
    // Past the millisecond the file was made in: a rename that set the date
    // anew would show.
    QVERIFY(QTest::qWaitFor([&] { return QDateTime::currentDateTime() > created.addMSecs(5); }, 1000));

    QString renamed;
    // errorOf runs the task and yields its error text, or "no error"; the renamed path is captured
    // on success.
    QCOMPARE(errorOf([&]() -> QCoro::Task<> {
                 // g++ 12: the task in its own statement, not inside the co_await.
                 QCoro::Task<QString> renaming = service->renameTranscription(original, newName);
                 renamed = co_await renaming;
             }()),
             error);
    if (expectedName.isEmpty()) {
        // On refusal, the original and taken.txt are unchanged, nothing was made through the link
        // or outside the folder, and the folder holds only the three starting entries.
        QCOMPARE(readBytes(original), QByteArray("original"));
        QCOMPARE(readBytes(folder + QStringLiteral("taken.txt")), QByteArray("taken"));
        QVERIFY(!QFileInfo::exists(home.path() + QStringLiteral("/nowhere")));
        QVERIFY(!QFileInfo::exists(home.path() + QStringLiteral("/Quillet/Transcriptions/escaped.txt")));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/escaped.txt")));
        // Nothing new, hidden files included.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
                 QStringList({"a_2025-01-01_10-00.txt", "link.txt", "taken.txt"}));
        return;
    }
    // The file keeps its folder and its content, and the listing still reports the creation time
    // it had before the rename.
    QCOMPARE(renamed, folder + expectedName);
    QCOMPARE(readBytes(renamed), QByteArray("original"));
    QVERIFY(log.contains(QStringLiteral("Renamed file from "))); // the paths wrap in the log frame
    QCOMPARE(createdOf(renamed), created);                       // made when it was made, whatever its name

    const QString missing = folder + QStringLiteral("missing.txt");
    // A missing source is reported as not found before its new name is checked.
    QCOMPARE(errorOf(service->renameTranscription(missing, newName)),
             QStringLiteral("Exception: File not found: ") + missing);
}

void TestTranscriptionFileService::metadataFromContent_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<std::optional<QString>>("source");
    const auto none = std::optional<QString>();
    // Source values are trimmed. Reading stops at the first line of dashes, whether three or more,
    // and the last Source line before it wins.
    QTest::newRow("trimmed") << "# Transcription\nDate: x\nSource:  rec_1.wav \n\n---\n\nbody"
                             << std::optional<QString>("rec_1.wav");
    QTest::newRow("below the separator is not seen") << "# Transcription\n---\nSource: late.wav\n" << none;
    QTest::newRow("later line replaces")
        << "Source: a.wav\nSource: b.wav\n---" << std::optional<QString>("b.wav");
    // A line that starts with a space is not a header line, and no title line is needed.
    QTest::newRow("leading space is not a header line") << "# Transcription\n Source: a.wav\n" << none;
    QTest::newRow("no header, a Source line")
        << "just text\nSource: a.wav" << std::optional<QString>("a.wav");
    QTest::newRow("empty") << "" << none;
    QTest::newRow("separator with more dashes ends") << "----\nSource: a.wav" << none;
}

void TestTranscriptionFileService::metadataFromContent()
{
    QFETCH(QString, content);
    QFETCH(std::optional<QString>, source);
    QCOMPARE(TranscriptionMetadata::fromContent(content).sourceName, source);
}

void TestTranscriptionFileService::displayParser_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<Header>("header");
    QTest::addColumn<QString>("body");

    // Round trip: content built by the formatter parses back into its header pairs in order, with
    // the body alone.
    QTest::newRow("saved file") << QString::fromUtf8(TranscriptionFormat::buildContent(
                                                         "Hello.\nSecond line.", "My Talk: Take 1.m4a",
                                                         TranscriptionFileSource::fileUpload, saveTime, 5.0,
                                                         0.874)
                                                         .toUtf8())
                                << Header{{"Date", "2025-03-07 09:05:04"},
                                          {"Type", "File Upload"},
                                          {"Source", "My Talk: Take 1.m4a"},
                                          {"Duration", "5.0s"},
                                          {"Confidence", "87%"}}
                                << "Hello.\nSecond line.";
    // Without a title line there is no header, and the whole content, trimmed at both ends, is the
    // body.
    QTest::newRow("no title line") << "  Date: x\n\nSome text  \n" << Header{} << "Date: x\n\nSome text";
    // A repeated key keeps the position it first had but takes the later value. A separator padded
    // with spaces still counts, and blank lines after it are dropped.
    QTest::newRow("repeated key keeps its place, takes the later value")
        << "# Transcription\nA: 1\nB: 2\nA: 3\n  ---  \n\n\nbody" << Header{{"A", "3"}, {"B", "2"}} << "body";
    // Lines with an empty key or an empty value, including ": v", "K:" and "  : w", are skipped.
    QTest::newRow("empty key or value, colon first")
        << "# Transcription\n: v\nK:\n  : w\nok: yes\n---\nb" << Header{{"ok", "yes"}} << "b";
    // With no separator, the header is still parsed but the body is the whole content.
    QTest::newRow("no separator: header kept, body from the top")
        << "# Transcription\nDate: d\ntext" << Header{{"Date", "d"}} << "# Transcription\nDate: d\ntext";
    QTest::newRow("title line alone") << "# Transcription" << Header{} << "# Transcription";
    // A title line with more text still counts. The body is trimmed only at its ends, so " a \n\n
    // b \n\n" gives "a \n\n b", with the inner blank line and spaces kept.
    QTest::newRow("blank lines inside the body stay") << "# Transcription X\n---\n\n a \n\n b \n\n"
                                                      << Header{} << "a \n\n b";
}

void TestTranscriptionFileService::displayParser()
{
    QFETCH(QString, content);
    QFETCH(Header, header);
    QFETCH(QString, body);
    const TranscriptionFormat::DisplayParts parts = TranscriptionFormat::parseForDisplay(content);
    QCOMPARE(parts.header, header);
    QCOMPARE(parts.body, body);
}

void TestTranscriptionFileService::displayName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sourceType");
    // A "_YYYY-MM-DD_HH-MM" stamp is stripped only when it ends the base and something comes
    // before it. The type comes from the parent folder: Live gives Live, Files gives Upload, and
    // any other folder gives Unknown.
    QTest::newRow("stamp stripped") << "/h/Live/rec_2025-03-07_09-05.txt"
                                    << "rec"
                                    << "Live";
    QTest::newRow("numbered copy") << "/h/Files/rec-2_2025-03-07_09-05.txt"
                                   << "rec-2"
                                   << "Upload";
    QTest::newRow("no stamp") << "/h/Other/notes.txt"
                              << "notes"
                              << "Unknown";
    // Only the folder the file lies in says where it came from.
    QTest::newRow("Live higher up, in Files") << "/srv/Live/h/Quillet/Transcriptions/Files/a.txt"
                                              << "a"
                                              << "Upload";
    QTest::newRow("Files higher up, in Live") << "/srv/Files/Transcriptions/Live/a.txt"
                                              << "a"
                                              << "Live";
    QTest::newRow("Live higher up, in another folder") << "/home/Live/Quillet/Transcriptions/Other/a.txt"
                                                       << "a"
                                                       << "Unknown";
    QTest::newRow("Files higher up, in another folder") << "/home/Files/Quillet/Transcriptions/Notes/a.txt"
                                                        << "a"
                                                        << "Unknown";
    // The folder name must match exactly and with the same letter case, so "Lively" and "live"
    // give Unknown.
    QTest::newRow("a folder merely named like one") << "/h/Transcriptions/Lively/a.txt"
                                                    << "a"
                                                    << "Unknown";
    QTest::newRow("letter case counts") << "/h/Transcriptions/live/a.txt"
                                        << "a"
                                        << "Unknown";
    QTest::newRow("empty base") << "/h/Live/_2025-01-01_10-00.txt"
                                << "_2025-01-01_10-00.txt"
                                << "Live";
    QTest::newRow("stamp not at the end") << "/h/Live/a_2025-01-01_10-00_x.txt"
                                          << "a_2025-01-01_10-00_x"
                                          << "Live";
}

void TestTranscriptionFileService::displayName()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, sourceType);
    // Only the path and name are filled in; both helpers read nothing else.
    const TranscriptionFile file{path, QFileInfo(path).fileName(), {}, {}, 0};
    QCOMPARE(TranscriptionFileDisplay::displayName(file), name);
    QCOMPARE(TranscriptionFileDisplay::sourceType(file), sourceType);
}

void TestTranscriptionFileService::openAndRevealPassAnArgumentList()
{
    TemporaryHome home;
    LogCapture log;
    // Shell syntax in the name must arrive as part of one argument.
    const QString folder = home.root() + QStringLiteral("/Live");
    // The quote, the $(...), the semicolon and the backquotes must reach the opener as one
    // argument and never be run by a shell; the checks after the blocks confirm no "pwned" file
    // appeared.
    const QString path = folder + QStringLiteral("/it's $(touch pwned); a `b`.txt");
    writeFile(path, "x");
    {
        RecordingOpener opener;
        auto service = makeService(DesktopOpener(opener.program(), false));
        awaitTask(service->openFile(path));
        QCOMPARE(opener.arguments(), QStringList{path});
        QVERIFY(log.contains(QStringLiteral("Opened file: ")));
    }
    {
        // A relative path goes out absolute, so it cannot pass for an option.
        RecordingOpener opener;
        auto service = makeService(DesktopOpener(opener.program(), false));
        const QString previous = QDir::currentPath();
        QDir::setCurrent(folder);
        // A relative name starting with "-" is resolved against the current folder to an absolute
        // path. The folder is restored before the compare, so a failure does not leave it changed.
        awaitTask(service->openFile(QStringLiteral("-x.txt")));
        QDir::setCurrent(previous);
        QCOMPARE(opener.arguments(), QStringList{folder + QStringLiteral("/-x.txt")});
    }
    {
        // Without a file manager on the bus, revealing opens the folder.
        RecordingOpener opener;
        auto service = makeService(DesktopOpener(opener.program(), false));
        // The opener receives the containing folder, not the file.
        awaitTask(service->revealFile(path));
        QCOMPARE(opener.arguments(), QStringList{folder});
    }
    QVERIFY(!QFileInfo::exists(QDir::current().filePath(QStringLiteral("pwned"))));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/pwned")));

    // A program that cannot be started makes the call fail, naming both the program and the file.
    auto broken = makeService(DesktopOpener(home.path() + QStringLiteral("/no-such-opener"), false));
    QCOMPARE(errorOf(broken->openFile(path)),
             QStringLiteral("Exception: Could not start %1/no-such-opener for %2").arg(home.path(), path));
    // A default-built opener uses xdg-open.
    QCOMPARE(DesktopOpener().program(), QStringLiteral("xdg-open"));
}

QTEST_GUILESS_MAIN(TestTranscriptionFileService)
#include "tst_transcription_file_service.moc"
