// The WAV writer on a real file system: the header as written and as patched
// every 64000 data bytes, exact sizes on finalize, cancel and dispose, the
// state and argument errors, file system failures (blocked folder, full
// device, a file size limit hit mid-recording), a recording process killed
// mid-dictation, and the registry entry's teardown.

#include "core/audio/audio_providers.h"
#include "core/audio/wav_test_helpers.h"
#include "platform/macos/wav_file_writer_macos.h"
#include "support/await_task.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <optional>

#include <sys/resource.h>

using namespace WavTest;

namespace {

// Exact StateError texts: one for calls made with no file open, one for createFile while a file is
// open.
const QString noFileOpen = QStringLiteral("No file is currently open. Call createFile() first.");
const QString fileAlreadyOpen =
    QStringLiteral("File already open. Call finalizeFile() or cancelFile() first.");
// The rows spell this interval out as 64000 bytes.
constexpr qint64 interval = WavFileWriter::headerUpdateBytes;

// QDateTime keeps only milliseconds; the extra microsecond argument adds the finer part, which
// fileNameAt shows when it is nonzero.
std::chrono::system_clock::time_point timeAt(const QDateTime &local, int microsecond = 0)
{
    return std::chrono::system_clock::time_point(
        std::chrono::microseconds(local.toMSecsSinceEpoch() * 1000 + microsecond));
}

// fixedName is the name a clock stopped at fixedStart produces, at millisecond precision.
const QDateTime fixedStart(QDate(2025, 3, 14), QTime(9, 26, 53, 589));
const QString fixedName = QStringLiteral("recording_2025-03-14T09-26-53.589.wav");

// A clock one millisecond later at every call: every file gets its own name.
WavFileWriterMacOS::Clock steppingClock()
{
    // The counter lives in a shared_ptr, so every copy of the lambda advances the same count.
    auto calls = std::make_shared<int>(0);
    return [calls] { return timeAt(fixedStart.addMSecs((*calls)++)); };
}

// The expected failure's message, or what happened instead.
template <typename Error, typename T>
QString failureOf(QCoro::Task<T> task)
{
    // Exceptions of another type are turned into text, so the compare shows what happened instead
    // of ending the test.
    try {
        awaitTask(std::move(task));
    } catch (const Error &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QStringLiteral("other failure: ") + QString::fromUtf8(error.what());
    }
    return QStringLiteral("no failure");
}

template <typename T>
std::optional<FileSystemException> fileSystemFailureOf(QCoro::Task<T> task)
{
    // Returns a copy of the FileSystemException, or nullopt when the task succeeds; any other
    // exception escapes to the test.
    try {
        awaitTask(std::move(task));
    } catch (const FileSystemException &error) {
        return error;
    }
    return std::nullopt;
}

// A file that can't be opened yields a default Header, which isCanonical rejects.
Header headerOnDisk(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parseHeader(file.read(WavFileWriter::headerBytes));
}

// Every field but the two sizes is fixed.
bool isCanonical(const Header &h)
{
    // 16000 Hz mono 16-bit: byte rate 16000 * 2 = 32000, block align 2.
    return h.riff == "RIFF" && h.wave == "WAVE" && h.fmt == "fmt " && h.fmtSize == 16 && h.audioFormat == 1 &&
           h.channels == 1 && h.sampleRate == 16000 && h.byteRate == 32000 && h.blockAlign == 2 &&
           h.bitsPerSample == 16 && h.data == "data";
}

// Both sizes stay 0 until the first patch.
quint32 riffSizeDeclaring(qint64 dataBytes)
{
    // 36 is the 44-byte header minus the RIFF id and size field, so 64000 declared data bytes give
    // 64036.
    return dataBytes == 0 ? 0 : quint32(36 + dataBytes);
}

// pattern(written, size) continues the sequence where the last frame ended, so the whole data
// section must equal pattern(0, total) and any misplaced or dropped byte shows. written advances
// only after the append succeeds.
void appendPattern(WavFileWriter &writer, qint64 &written, qint64 size)
{
    awaitTask(writer.appendFrame(pattern(written, size)));
    written += size;
}

// Lowers this process's file size limit (as a full disk would stop a write)
// and keeps the limit's signal from ending the process.
class FileSizeLimit {
public:
    // The old limit and the SIGXFSZ handler are saved first. With the signal ignored, a write over
    // the limit fails with EFBIG instead of ending the process. m_active is false when setrlimit
    // fails, so callers check active() before relying on the limit.
    explicit FileSizeLimit(qint64 bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // The limit is raised back before the handler returns, so the default signal action is never
    // in force while the lowered limit still holds.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    bool active() const { return m_active; }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
    bool m_active = false;
};

} // namespace

// The test functions are declared here and defined below; init recreates m_root before each one,
// so every test starts in an empty directory.
class TestWavFileWriter : public QObject {
    Q_OBJECT

private slots:
    void init();

    void fileNameFollowsLocalTime_data();
    void fileNameFollowsLocalTime();
    void createWritesTheEmptyHeader_data();
    void createWritesTheEmptyHeader();
    void emptyRecordingFinalizesToABareHeader();

    void headerIsPatchedAtTheInterval_data();
    void headerIsPatchedAtTheInterval();
    void headerIsConsistentAfterEveryFrame_data();
    void headerIsConsistentAfterEveryFrame();
    void oddFrameIsRefusedAndWritesNothing_data();
    void oddFrameIsRefusedAndWritesNothing();

    void operationsNeedTheRightState();
    void cancelDeletesThePartialFile();
    void disposeKeepsTheFileAsLastPatched();
    void callsTakeTurnsInArrivalOrder();

    void blockedFolderFailsCreate_data();
    void blockedFolderFailsCreate();
    void fullDeviceFailsCreate();
    void sizeLimitMidRecordingKeepsTheFileWhole();
    void killedRecordingIsValidUpToTheLastPatch_data();
    void killedRecordingIsValidUpToTheLastPatch();

    void providerTeardownDisposesTheWriter();

private:
    std::unique_ptr<QTemporaryDir> m_root;
    QString path(const QString &relative) const { return m_root->filePath(relative); }
};

// Replacing the unique_ptr deletes the previous test's directory along with its files.
void TestWavFileWriter::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
}

void TestWavFileWriter::fileNameFollowsLocalTime_data()
{
    QTest::addColumn<QDateTime>("local");
    QTest::addColumn<int>("microsecond");
    QTest::addColumn<QString>("expected");

    // A zero microsecond part gives three fractional digits; any nonzero part gives six, as the
    // .589007 and .999999 rows show.
    QTest::newRow("milliseconds only") << fixedStart << 0 << fixedName;
    QTest::newRow("microseconds follow")
        << fixedStart << 7 << QStringLiteral("recording_2025-03-14T09-26-53.589007.wav");
    QTest::newRow("fields padded") << QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 0)) << 0
                                   << QStringLiteral("recording_2025-01-02T03-04-05.000.wav");
    QTest::newRow("last microsecond of a year")
        << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999)) << 999
        << QStringLiteral("recording_2024-12-31T23-59-59.999999.wav");
}

void TestWavFileWriter::fileNameFollowsLocalTime()
{
    QFETCH(QDateTime, local);
    QFETCH(int, microsecond);
    QFETCH(QString, expected);
    QCOMPARE(WavFileWriterMacOS::fileNameAt(timeAt(local, microsecond)), expected);
}

void TestWavFileWriter::createWritesTheEmptyHeader_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("nameTaken");

    // A nested folder that doesn't exist is created with all its parents; an existing file at the
    // generated name is replaced, not kept or renamed.
    QTest::newRow("missing folder and parents") << QStringLiteral("home/Quillet/Live") << false;
    QTest::newRow("existing file of that name") << QStringLiteral("Live") << true;
}

void TestWavFileWriter::createWritesTheEmptyHeader()
{
    QFETCH(QString, folder);
    QFETCH(bool, nameTaken);
    const QString directory = path(folder);
    const QString expectedPath = directory + QLatin1Char('/') + fixedName;
    if (nameTaken) {
        QVERIFY(QDir().mkpath(directory));
        QFile old(expectedPath);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(1000, 'x'));
    }

    // A clock stopped at fixedStart makes the file name predictable.
    WavFileWriterMacOS writer([] { return timeAt(fixedStart); });
    QCOMPARE(awaitTask(writer.createFile(directory)), expectedPath);

    // RIFF 0 WAVE, "fmt " 16, PCM, mono, 16000, 32000, 2, 16, data 0.
    QCOMPARE(readAll(expectedPath),
             QByteArray::fromHex("524946460000000057415645666d74201000000001000100803e0000007d0000"
                                 "020010006461746100000000"));
    // The old 1000 bytes are gone, and no second file appeared beside the header-only one.
    QCOMPARE(QDir(directory).entryList(QDir::Files), QStringList{fixedName});
}

void TestWavFileWriter::emptyRecordingFinalizesToABareHeader()
{
    // The stepping clock gives the second file a name one millisecond later, so it cannot
    // overwrite the first.
    WavFileWriterMacOS writer(steppingClock());
    const QString first = awaitTask(writer.createFile(path(QStringLiteral("Live"))));
    QCOMPARE(awaitTask(writer.finalizeFile()), first);

    QCOMPARE(QFileInfo(first).size(), WavFileWriter::headerBytes);
    const Header header = headerOnDisk(first);
    QVERIFY(isCanonical(header));
    // Finalizing an empty recording writes 36 and 0, unlike the two zeros an unpatched header
    // holds.
    QCOMPARE(header.riffSize, 36u);
    QCOMPARE(header.dataSize, 0u);

    // The writer is reusable and leaves the finished file alone.
    const QString second = awaitTask(writer.createFile(path(QStringLiteral("Live"))));
    QVERIFY(second != first);
    qint64 written = 0;
    appendPattern(writer, written, 10);
    QCOMPARE(awaitTask(writer.finalizeFile()), second);
    QCOMPARE(headerOnDisk(second).dataSize, 10u);
    QCOMPARE(QFileInfo(first).size(), WavFileWriter::headerBytes);
}

// Patches fire when the bytes since the last patch reach 64000. 63998 alone doesn't trigger one,
// and 63998 + 2 does. 64002 declares 64002, after which 63996 more stays 4 short. 64002 + 64000
// patches twice, reaching 128002. 19 frames of 3200 plus 3198 make 63998, and 20 frames of 3200
// make exactly 64000.
void TestWavFileWriter::headerIsPatchedAtTheInterval_data()
{
    QTest::addColumn<QList<int>>("frames");
    QTest::addColumn<int>("declaredBeforeFinalize");

    QTest::newRow("63998 bytes: not yet") << QList<int>{63998} << 0;
    QTest::newRow("64000 bytes: patched") << QList<int>{64000} << 64000;
    QTest::newRow("63998 then 2") << QList<int>{63998, 2} << 64000;
    QTest::newRow("two frames short by 2") << QList<int>{32000, 31998} << 0;
    QTest::newRow("one frame past") << QList<int>{64002} << 64002;
    QTest::newRow("count restarts after a patch") << QList<int>{64002, 63996} << 64002;
    QTest::newRow("second patch") << QList<int>{64002, 64000} << 128002;
    QList<int> small(19, 3200);
    small << 3198;
    QTest::newRow("small frames, 2 short") << small << 0;
    QTest::newRow("small frames, exact") << QList<int>(20, 3200) << 64000;
}

void TestWavFileWriter::headerIsPatchedAtTheInterval()
{
    QFETCH(QList<int>, frames);
    QFETCH(int, declaredBeforeFinalize);

    WavFileWriterMacOS writer;
    const QString file = awaitTask(writer.createFile(path(QStringLiteral("Live"))));
    qint64 written = 0;
    for (int size : frames)
        appendPattern(writer, written, size);

    // What a crash now would leave behind.
    QCOMPARE(QFileInfo(file).size(), WavFileWriter::headerBytes + written);
    // Frames reach the file at once; only the header lags, declaring what the last patch saw.
    Header header = headerOnDisk(file);
    QVERIFY(isCanonical(header));
    QCOMPARE(header.dataSize, quint32(declaredBeforeFinalize));
    QCOMPARE(header.riffSize, riffSizeDeclaring(declaredBeforeFinalize));

    // Finalize declares every byte, patched or not, and the data must follow the header in order.
    QCOMPARE(awaitTask(writer.finalizeFile()), file);
    const QByteArray bytes = readAll(file);
    header = parseHeader(bytes);
    QVERIFY(isCanonical(header));
    QCOMPARE(header.dataSize, quint32(written));
    QCOMPARE(header.riffSize, quint32(36 + written));
    QVERIFY(bytes.mid(WavFileWriter::headerBytes) == pattern(0, written));
}

void TestWavFileWriter::headerIsConsistentAfterEveryFrame_data()
{
    QTest::addColumn<int>("frameBytes");

    QTest::newRow("3200: divides the interval") << 3200;
    QTest::newRow("3000: does not divide it") << 3000;
    QTest::newRow("2: one sample") << 2;
    QTest::newRow("70000: larger than the interval") << 70000;
}

// After every frame the on-disk header must be whole and self-consistent. With 3000-byte frames,
// patches come at 66000, 132000, 198000 and 264000 before the loop stops at 321000, so four
// patches are the floor; the other sizes reach five.
void TestWavFileWriter::headerIsConsistentAfterEveryFrame()
{
    QFETCH(int, frameBytes);

    WavFileWriterMacOS writer;
    const QString file = awaitTask(writer.createFile(path(QStringLiteral("Live"))));
    qint64 written = 0;
    quint32 declared = 0;
    int patches = 0;
    while (written < 5 * interval) {
        appendPattern(writer, written, frameBytes);
        const Header header = headerOnDisk(file);
        QVERIFY2(isCanonical(header), qPrintable(QString::number(written)));
        QCOMPARE(header.riffSize, riffSizeDeclaring(header.dataSize));
        if (header.dataSize != declared) {
            // A patch declares everything appended so far.
            QCOMPARE(qint64(header.dataSize), written);
            declared = header.dataSize;
            ++patches;
        }
        // A patch never lags by a whole interval: the undeclared tail stays under 64000 bytes.
        QVERIFY2(written - declared < interval, qPrintable(QString::number(written)));
    }
    QVERIFY(patches >= 4);
    QVERIFY(readAll(file).mid(WavFileWriter::headerBytes, declared) == pattern(0, declared));
}

void TestWavFileWriter::oddFrameIsRefusedAndWritesNothing_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("oddLength");

    // A refused frame must not count toward the interval either: 63998 plus 5 would pass 64000,
    // yet the file stays unchanged.
    QTest::newRow("5 bytes into an empty file") << 0 << 5;
    QTest::newRow("would cross the interval") << 63998 << 5;
    QTest::newRow("1 byte") << 100 << 1;
    QTest::newRow("larger than the interval") << 100 << 64001;
}

void TestWavFileWriter::oddFrameIsRefusedAndWritesNothing()
{
    QFETCH(int, before);
    QFETCH(int, oddLength);

    WavFileWriterMacOS writer;
    const QString file = awaitTask(writer.createFile(path(QStringLiteral("Live"))));
    qint64 written = 0;
    appendPattern(writer, written, before);
    const QByteArray onDiskBefore = readAll(file);

    // The ArgumentError names the odd length, and the file is byte-for-byte as it was before.
    QCOMPARE(failureOf<ArgumentError>(writer.appendFrame(QByteArray(oddLength, '\x7f'))),
             QStringLiteral("Frame length must be even (PCM16 format). Got %1 bytes.").arg(oddLength));
    QVERIFY(readAll(file) == onDiskBefore);

    // The next frame follows the last whole one and the count was not moved.
    appendPattern(writer, written, 2);
    QCOMPARE(awaitTask(writer.finalizeFile()), file);
    const QByteArray bytes = readAll(file);
    // Only whole frames count, since written never included the refused bytes.
    QCOMPARE(parseHeader(bytes).dataSize, quint32(written));
    QVERIFY(bytes.mid(WavFileWriter::headerBytes) == pattern(0, written));
}

// Without a file, append and finalize throw StateError. A second createFile while a file is open
// throws without creating anything, even though the stepping clock would give it a fresh name.
void TestWavFileWriter::operationsNeedTheRightState()
{
    WavFileWriterMacOS writer(steppingClock());
    QCOMPARE(failureOf<StateError>(writer.appendFrame(QByteArray(4, '\0'))), noFileOpen);
    QCOMPARE(failureOf<StateError>(writer.finalizeFile()), noFileOpen);

    const QString directory = path(QStringLiteral("Live"));
    const QString file = awaitTask(writer.createFile(directory));
    qint64 written = 0;
    appendPattern(writer, written, 100);
    QCOMPARE(failureOf<StateError>(writer.createFile(directory)), fileAlreadyOpen);
    QCOMPARE(QDir(directory).entryList(QDir::Files).size(), qsizetype(1));

    // The open file goes on as if nothing had happened.
    appendPattern(writer, written, 100);
    QCOMPARE(awaitTask(writer.finalizeFile()), file);
    const QByteArray bytes = readAll(file);
    QCOMPARE(parseHeader(bytes).dataSize, 200u);
    QVERIFY(bytes.mid(WavFileWriter::headerBytes) == pattern(0, 200));

    // After finalize the writer is closed again, just as before the first createFile.
    QCOMPARE(failureOf<StateError>(writer.appendFrame(QByteArray(4, '\0'))), noFileOpen);
    QCOMPARE(failureOf<StateError>(writer.finalizeFile()), noFileOpen);
}

// Cancel does nothing when no file is open, even twice in a row. interval + 100 bytes forces a
// header patch before the file is deleted.
void TestWavFileWriter::cancelDeletesThePartialFile()
{
    WavFileWriterMacOS writer(steppingClock());
    awaitTask(writer.cancelFile()); // nothing open: nothing to do

    const QString directory = path(QStringLiteral("Live"));
    const QString file = awaitTask(writer.createFile(directory));
    qint64 written = 0;
    appendPattern(writer, written, interval + 100);
    awaitTask(writer.cancelFile());
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(failureOf<StateError>(writer.appendFrame(QByteArray(4, '\0'))), noFileOpen);
    awaitTask(writer.cancelFile());

    // A file already gone from disk is no failure.
    const QString another = awaitTask(writer.createFile(directory));
    QVERIFY(QFile::remove(another));
    awaitTask(writer.cancelFile());
    QVERIFY(QDir(directory).entryList(QDir::Files).isEmpty());
    // The writer remains usable after these cancels.
    QVERIFY(!awaitTask(writer.createFile(directory)).isEmpty());
}

// Dispose closes without finalizing. The file keeps all its bytes, but the header still declares
// only the interval patched before the extra 100. A second dispose is harmless.
void TestWavFileWriter::disposeKeepsTheFileAsLastPatched()
{
    WavFileWriterMacOS writer;
    const QString file = awaitTask(writer.createFile(path(QStringLiteral("Live"))));
    qint64 written = 0;
    appendPattern(writer, written, interval);
    appendPattern(writer, written, 100);
    awaitTask(writer.dispose());

    QCOMPARE(QFileInfo(file).size(), WavFileWriter::headerBytes + written);
    QCOMPARE(headerOnDisk(file).dataSize, quint32(interval));
    QCOMPARE(failureOf<StateError>(writer.appendFrame(QByteArray(4, '\0'))), noFileOpen);
    awaitTask(writer.dispose());
}

void TestWavFileWriter::callsTakeTurnsInArrivalOrder()
{
    WavFileWriterMacOS writer;
    const QString file = awaitTask(writer.createFile(path(QStringLiteral("Live"))));

    // Started together, before any is awaited: a frame arriving after the
    // finalize finds the file closed instead of writing into it.
    QCoro::Task<> first = writer.appendFrame(pattern(0, 100));
    QCoro::Task<QString> finalizing = writer.finalizeFile();
    QCoro::Task<> late = writer.appendFrame(pattern(100, 100));

    // The tasks run in the order they were started, not the order they are awaited: the first
    // append completes before finalize, and finalize closes the file before the late append runs.
    awaitTask(std::move(first));
    QCOMPARE(awaitTask(std::move(finalizing)), file);
    QCOMPARE(failureOf<StateError>(std::move(late)), noFileOpen);
    const QByteArray bytes = readAll(file);
    QCOMPARE(parseHeader(bytes).dataSize, 100u);
    // Only the first 100 data bytes reach the file.
    QCOMPARE(bytes.size(), WavFileWriter::headerBytes + 100);
}

// A regular file sits where the folder, or its parent, must be.
void TestWavFileWriter::blockedFolderFailsCreate_data()
{
    QTest::addColumn<QString>("blocker");
    QTest::addColumn<QString>("folder");

    QTest::newRow("folder name taken by a file") << QStringLiteral("Live") << QStringLiteral("Live");
    QTest::newRow("parent is a file") << QStringLiteral("Quillet") << QStringLiteral("Quillet/Live");
}

void TestWavFileWriter::blockedFolderFailsCreate()
{
    QFETCH(QString, blocker);
    QFETCH(QString, folder);
    QFile blockingFile(path(blocker));
    QVERIFY(blockingFile.open(QIODevice::WriteOnly));
    blockingFile.write("not a folder");
    blockingFile.close();

    WavFileWriterMacOS writer;
    // The failure names the requested folder and carries a non-empty cause; the blocking file is
    // left untouched.
    const std::optional<FileSystemException> failure = fileSystemFailureOf(writer.createFile(path(folder)));
    QVERIFY(failure);
    QCOMPARE(failure->path(), path(folder));
    QVERIFY(failure->cause() && !failure->cause()->isEmpty());
    QCOMPARE(readAll(path(blocker)), QByteArray("not a folder"));

    // Nothing was opened, and a usable folder works.
    QCOMPARE(failureOf<StateError>(writer.appendFrame(QByteArray(4, '\0'))), noFileOpen);
    QVERIFY(!awaitTask(writer.createFile(path(QStringLiteral("elsewhere")))).isEmpty());
}

// /dev/full can be opened but fails every write; it is reached through a symlink at the exact name
// the fixed clock produces.
void TestWavFileWriter::fullDeviceFailsCreate()
{
    if (!QFileInfo(QStringLiteral("/dev/full")).isWritable())
        QSKIP("no writable /dev/full");
    // The generated name leads to a device on which every write fails with
    // "No space left on device".
    const QString directory = path(QStringLiteral("Live"));
    QVERIFY(QDir().mkpath(directory));
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), directory + QLatin1Char('/') + fixedName));

    WavFileWriterMacOS writer([] { return timeAt(fixedStart); });
    const std::optional<FileSystemException> failure = fileSystemFailureOf(writer.createFile(directory));
    QVERIFY(failure);
    QCOMPARE(failure->cause().value_or(QString()), QStringLiteral("No space left on device"));
    // QDir::System also lists symlinks to devices, so the empty list shows the failed create left
    // no entry behind, not even the link.
    QVERIFY(QDir(directory).entryList(QDir::Files | QDir::System).isEmpty());
    QCOMPARE(failureOf<StateError>(writer.appendFrame(QByteArray(4, '\0'))), noFileOpen);
}

void TestWavFileWriter::sizeLimitMidRecordingKeepsTheFileWhole()
{
    // The limit lets the file hold one patch, one more frame and an odd
    // part of the next one: that frame's write fails half done.
    constexpr int frameBytes = 3200;
    // With 3200-byte frames, 20 frames fill 64000 and trigger a patch, and the 21st still fits
    // (file 44 + 67200). The 22nd has only 1001 bytes of room, so its write fails part way.
    constexpr qint64 limit = WavFileWriter::headerBytes + interval + frameBytes + 1001;

    WavFileWriterMacOS writer;
    const QString file = awaitTask(writer.createFile(path(QStringLiteral("Live"))));
    qint64 written = 0;
    std::optional<FileSystemException> failure;
    qint64 sizeAfterFailure = -1;
    Header headerAfterFailure;
    qint64 writtenAfterRetry = -1;
    {
        FileSizeLimit fileSizeLimit(limit);
        QVERIFY(fileSizeLimit.active());
        // Appends stop at the first failure; the 2 * interval bound ends the loop if the limit
        // never bites.
        while (!failure && written < 2 * interval) {
            failure = fileSystemFailureOf(writer.appendFrame(pattern(written, frameBytes)));
            if (!failure)
                written += frameBytes;
        }
        // Sampled while the limit still holds: the partly written 1001 bytes must already be cut
        // off, leaving the header plus whole frames.
        sizeAfterFailure = QFileInfo(file).size();
        headerAfterFailure = headerOnDisk(file);
        // Room for one more sample: it lands right after the last whole frame.
        if (!fileSystemFailureOf(writer.appendFrame(pattern(written, 2))))
            writtenAfterRetry = written + 2;
    }

    QVERIFY(failure);
    QCOMPARE(failure->cause().value_or(QString()), QStringLiteral("File too large"));
    // 21 whole frames: 64000 + 3200 = 67200.
    QCOMPARE(written, interval + frameBytes);
    QCOMPARE(sizeAfterFailure, WavFileWriter::headerBytes + written);
    QCOMPARE(headerAfterFailure.dataSize, quint32(interval));
    // The retry succeeded, so the write position was back at the end of the last whole frame.
    QCOMPARE(writtenAfterRetry, written + 2);

    // Finalize declares 67202, and the data reads back without a gap.
    QCOMPARE(awaitTask(writer.finalizeFile()), file);
    const QByteArray bytes = readAll(file);
    QCOMPARE(parseHeader(bytes).dataSize, quint32(writtenAfterRetry));
    QVERIFY(bytes.mid(WavFileWriter::headerBytes) == pattern(0, writtenAfterRetry));
}

void TestWavFileWriter::killedRecordingIsValidUpToTheLastPatch_data()
{
    QTest::addColumn<int>("frameBytes");

    QTest::newRow("3200: divides the interval") << 3200;
    QTest::newRow("3000: does not divide it") << 3000;
}

// For 3200-byte frames the period is 64000; for 3000-byte frames it is ceil(64000 / 3000) = 22
// frames, or 66000 bytes.
void TestWavFileWriter::killedRecordingIsValidUpToTheLastPatch()
{
    QFETCH(int, frameBytes);
    // Equal frames are declared in steps of the first whole number of
    // frames that reaches the interval.
    const qint64 period = (interval + frameBytes - 1) / frameBytes * frameBytes;

    QProcess child;
    // The child is started with the folder and frame size and must print the file path as its
    // first output line.
    child.start(QStringLiteral(WAV_WRITER_CHILD),
                {path(QStringLiteral("Live")), QString::number(frameBytes)});
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine() || child.state() == QProcess::NotRunning, 30000);
    const QString file = QString::fromLocal8Bit(child.readLine()).trimmed();
    QVERIFY2(QFileInfo::exists(file), qPrintable(child.readAllStandardError()));

    // Three periods of data on disk mean at least two patches have run, and the child must still
    // be running so the kill lands mid-recording.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() >= WavFileWriter::headerBytes + 3 * period ||
                                 child.state() == QProcess::NotRunning,
                             60000);
    QCOMPARE(child.state(), QProcess::Running);
    // SIGKILL leaves the writer no chance to finalize, so the header holds only what the periodic
    // patches declared.
    QCOMPARE(::kill(child.processId(), SIGKILL), 0);
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    const QByteArray bytes = readAll(file);
    const Header header = parseHeader(bytes);
    const qint64 held = bytes.size() - WavFileWriter::headerBytes;
    const qint64 declared = header.dataSize;
    QVERIFY(isCanonical(header));
    QCOMPARE(header.riffSize, header.dataSize + 36);
    // Declared sizes come in whole periods, at least two of them; the undeclared tail is at most
    // one period and at most interval + frameBytes.
    QCOMPARE(declared % period, qint64(0));
    QVERIFY2(declared >= 2 * period, qPrintable(QString::number(declared)));
    QVERIFY(declared <= held);
    QVERIFY2(held - declared <= period && held - declared <= interval + frameBytes,
             qPrintable(QStringLiteral("%1 held, %2 declared").arg(held).arg(declared)));
    // The declared part holds the pattern in order, so everything the header declares is the
    // recording's own data.
    QVERIFY(bytes.mid(WavFileWriter::headerBytes, declared) == pattern(0, declared));
}

void TestWavFileWriter::providerTeardownDisposesTheWriter()
{
    // The shared_ptr outlives the registry, so the object survives while the registry's teardown
    // disposes it.
    std::shared_ptr<WavFileWriter> writer;
    QString file;
    {
        Registry registry;
        writer = registry.read(wavFileWriterProvider);
        QVERIFY(dynamic_cast<WavFileWriterMacOS *>(writer.get()));
        QCOMPARE(registry.read(wavFileWriterProvider), writer);
        file = awaitTask(writer->createFile(path(QStringLiteral("Live"))));
        qint64 written = 0;
        appendPattern(*writer, written, 100);
    }

    // Calls take turns, so this one comes after the teardown's dispose.
    QCOMPARE(failureOf<StateError>(writer->appendFrame(QByteArray(4, '\0'))), noFileOpen);
    // Dispose kept the 100 bytes, but no patch had run, so the header still declares 0.
    QCOMPARE(QFileInfo(file).size(), WavFileWriter::headerBytes + 100);
    QCOMPARE(headerOnDisk(file).dataSize, 0u);
}

// Test main without a GUI application; the .moc include is needed for the Q_OBJECT class defined
// in this .cpp.
QTEST_GUILESS_MAIN(TestWavFileWriter)
#include "tst_wav_file_writer.moc"
