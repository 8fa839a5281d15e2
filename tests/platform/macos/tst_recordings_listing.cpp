// The recordings listing over real files in a HOME of its own: durations and
// cut-off flags from WAV headers, pairing with transcripts (each transcript
// read once per listing), the start-up clean-up that repairs cut-off WAVs
// holding audio and removes the empty ones, the check of a transcript's
// "Source:" name (also when a delete offers the recording along, which only
// ever removes a file of the folder), and revealing a file through a file
// manager on a private D-Bus bus.

#include "core/output/transcription_file.h"
#include "core/recordings/recording_source.h"
#include "features/recording/providers/recordings_providers.h"
#include "platform/macos/desktop_opener.h"
#include "platform/macos/recordings_listing_service_macos.h"
#include "support/await_task.h"
#include "support/file_fixtures.h"
#include "support/log_capture.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMutex>
#include <QProcess>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

using std::chrono::milliseconds;

// Fixed base time; files are stamped at offsets from it, so the newest-first order of a listing is
// known in advance.
const QDateTime base(QDate(2025, 3, 7), QTime(9, 0));

// Counts how often each transcript is opened, then reads it as the service would.
struct CountingReader {
    std::shared_ptr<QHash<QString, int>> counts = std::make_shared<QHash<QString, int>>();
    std::shared_ptr<QMutex> lock = std::make_shared<QMutex>();

    RecordingsListingServiceMacOS::HeaderReader reader() const
    {
        // Captures the shared pointers by value, so the reader stays valid for as long as the
        // service keeps it.
        return [counts = counts, lock = lock](const QString &path) {
            {
                QMutexLocker locked(lock.get());
                ++(*counts)[path];
            }
            // Delegates to the service's own reader, so counting does not change any pairing.
            return RecordingsListingServiceMacOS::readSourceName(path);
        };
    }
    // The sum over all paths, that is, the total number of transcript reads.
    int total() const
    {
        int sum = 0;
        for (int n : *counts)
            sum += n;
        return sum;
    }
};

// The pairing rule applied the slow, obvious way: every transcript read
// whole, for every recording.
std::optional<QString> naivePairing(const QString &root, const QString &recordingName)
{
    for (const QFileInfo &folder :
         QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        for (const QFileInfo &file :
             QDir(folder.absoluteFilePath()).entryInfoList(QDir::Files, QDir::Unsorted)) {
            if (!file.fileName().endsWith(QLatin1String(".txt")))
                continue;
            const auto metadata =
                TranscriptionMetadata::fromContent(QString::fromUtf8(readBytes(file.filePath())));
            if (metadata.sourceName == recordingName)
                return file.absoluteFilePath();
        }
    }
    return std::nullopt;
}

// A message bus of its own, with no services to start: what a session
// without a file manager, or with the fake one below, looks like.
class PrivateBus {
public:
    PrivateBus()
    {
        // Writes a session-bus config that listens on a unix socket inside the temporary directory
        // and allows any send and any name ownership.
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        writeFile(config, QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                         "<auth>EXTERNAL</auth><policy context=\"default\">"
                                         "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                         "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                              .arg(m_dir.path())
                              .toUtf8());
        // --nofork keeps the daemon in the foreground, and --print-address=1 makes it write its
        // address on standard output, which is read as the first line below.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        // If the daemon does not start, or does not print within five seconds, the address stays
        // empty and isUp reports false.
        if (m_daemon.waitForStarted(5000) && m_daemon.waitForReadyRead(5000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        // The named connection is dropped before the daemon it talks to is stopped.
        QDBusConnection::disconnectFromBus(QStringLiteral("browser-test-bus"));
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    QDBusConnection connection() const
    {
        // connectToBus with a name already in use returns that connection, so every call here
        // yields the same shared connection.
        return QDBusConnection::connectToBus(m_address, QStringLiteral("browser-test-bus"));
    }
    // Up only when an address was read and a connection to it succeeds.
    bool isUp() const { return !m_address.isEmpty() && connection().isConnected(); }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

} // namespace

// A file manager on the bus that remembers what it was asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // The URIs of the most recent ShowItems call; each call replaces them.
    QStringList shown;

public slots:
    // Exported on the bus because it is scriptable and registered with ExportScriptableSlots. The
    // interface name comes from the class info above.
    Q_SCRIPTABLE void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        shown = uris;
    }
};

class TestRecordingsListing : public QObject {
    Q_OBJECT

private slots:
    void wavDuration_data();
    void wavDuration();
    void orphanFlag_data();
    void orphanFlag();
    void listingDescribesAndPairs();
    void pairingReadsEachTranscriptOnce();
    void cleanUpRepairsAudioAndRemovesOnlyEmptyFiles();
    void sourceNameMustStayInTheRecordingsFolder_data();
    void sourceNameMustStayInTheRecordingsFolder();
    void deleteRecordingStaysInTheFolder();
    void revealAsksTheFileManagerAndFallsBackToTheFolder();
};

void TestRecordingsListing::wavDuration_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("expected"); // -1: none
    // In a canonical WAV header, offset 28 holds the byte rate and offset 24 the sample rate.
    // Zeroing either one must give no duration.
    QByteArray zeroRate = wavBytes(3200);
    qToLittleEndian<quint32>(0, zeroRate.data() + 28);
    QByteArray zeroSampleRate = wavBytes(3200);
    qToLittleEndian<quint32>(0, zeroSampleRate.data() + 24);
    // The fixture's format makes 320000 data bytes last 10000 ms, which is 32 bytes per
    // millisecond. So 2000000 bytes give 2000000 / 32 = 62500 ms.
    QTest::addRow("10 s") << wavBytes(320000) << qint64(10000);
    QTest::addRow("62.5 s") << wavBytes(2000000) << qint64(62500);
    // The data size is not used: a cut-off file still has its length.
    QTest::addRow("cut off, 1 s of audio") << wavBytes(32000, true) << qint64(1000);
    // A header with no audio has no duration rather than a duration of zero.
    QTest::addRow("header only") << wavBytes(0) << qint64(-1);
    QTest::addRow("zero byte rate") << zeroRate << qint64(-1);
    QTest::addRow("zero sample rate") << zeroSampleRate << qint64(-1);
    // Without the RIFF tag, or with fewer bytes than a header, the file is not read as a WAV.
    QTest::addRow("not RIFF") << QByteArray("ID3").append(QByteArray(200, 'x')) << qint64(-1);
    QTest::addRow("shorter than a header") << QByteArray(30, 'R') << qint64(-1);
}

void TestRecordingsListing::wavDuration()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, expected);
    TemporaryHome home;
    const QString path = home.recordings() + QStringLiteral("/r.wav");
    writeFile(path, bytes);
    RecordingsListingServiceMacOS service;
    const auto duration = awaitTask(service.getWavDuration(path));
    // An empty optional is shown as -1 to match the expected column.
    QCOMPARE(duration ? duration->count() : -1, expected);
    // A missing file also gives no duration rather than an error.
    QVERIFY(!awaitTask(service.getWavDuration(path + QStringLiteral(".missing"))));
}

void TestRecordingsListing::orphanFlag_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("orphaned");
    // Offset 4 holds the RIFF chunk size and offset 40 the data chunk size; either one being zero
    // marks a cut-off file.
    QByteArray riffOnly = wavBytes(3200);
    qToLittleEndian<quint32>(0, riffOnly.data() + 4);
    QByteArray dataOnly = wavBytes(3200);
    qToLittleEndian<quint32>(0, dataOnly.data() + 40);
    QTest::addRow("complete") << wavBytes(3200) << false;
    QTest::addRow("both sizes zero") << wavBytes(3200, true) << true;
    QTest::addRow("RIFF size zero") << riffOnly << true;
    QTest::addRow("data size zero") << dataOnly << true;
    // A RIFF file cut before its header ends counts as orphaned, and so does an empty file, while
    // 30 bytes that are not RIFF do not.
    QTest::addRow("cut inside its header") << wavBytes(0, true).left(30) << true;
    QTest::addRow("empty") << QByteArray() << true;
    QTest::addRow("30 bytes of something else") << QByteArray(30, '\0') << false;
    QTest::addRow("not RIFF") << QByteArray("ID3").append(QByteArray(200, '\0')) << false;
    // Another program's WAV whose bytes 40-43 are not a data size at all: the
    // extensible format's fmt chunk is 40 bytes long.
    QByteArray extensible = wavBytes(3200);
    // Offset 16 is the fmt chunk size and offset 20 the format tag. 0xfffe is the extensible
    // format named above, whose longer fmt chunk moves the data chunk past offset 40.
    qToLittleEndian<quint32>(40, extensible.data() + 16);
    qToLittleEndian<quint16>(0xfffe, extensible.data() + 20);
    qToLittleEndian<quint32>(0, extensible.data() + 40);
    QTest::addRow("another layout with 0 at offset 40") << extensible << false;
    QByteArray stereo = wavBytes(3200, true);
    // Offset 22 is the channel count; a stereo file with both sizes zero is not flagged.
    qToLittleEndian<quint16>(2, stereo.data() + 22);
    QTest::addRow("stereo with both sizes zero") << stereo << false;
}

void TestRecordingsListing::orphanFlag()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, orphaned);
    TemporaryHome home;
    // A file named only ".wav" is still checked as a WAV.
    const QString path = home.recordings() + QStringLiteral("/.wav");
    writeFile(path, bytes);
    RecordingsListingServiceMacOS service;
    QCOMPARE(awaitTask(service.isOrphanedWav(path)), orphaned);
    // A missing file is not orphaned.
    QVERIFY(!awaitTask(service.isOrphanedWav(home.recordings() + QStringLiteral("/none.wav"))));
}

void TestRecordingsListing::listingDescribesAndPairs()
{
    TemporaryHome home;
    LogCapture log;
    const QString live = home.recordings();
    writeFile(live + QStringLiteral("/recording_a.wav"), wavBytes(320000), base);
    // The upper-case extension is listed too. The mp3 counts as a recording, while notes.txt and
    // the file one folder deeper are left out.
    writeFile(live + QStringLiteral("/recording_b.WAV"), wavBytes(64000), base.addSecs(60));
    writeFile(live + QStringLiteral("/recording_c.wav"), wavBytes(32000, true), base.addSecs(120));
    writeFile(live + QStringLiteral("/song.mp3"), QByteArray(5000, 'm'), base.addSecs(180));
    writeFile(live + QStringLiteral("/notes.txt"), "not a recording", base.addSecs(240));
    writeFile(live + QStringLiteral("/deeper/recording_d.wav"), wavBytes(32000), base.addSecs(300));
    // Transcripts live in the Live and Files folders under the root and are paired through their
    // Source name, not their file name.
    const QString liveTranscript = home.root() + QStringLiteral("/Live/recording_a_2025-03-07_09-00.txt");
    const QString fileTranscript = home.root() + QStringLiteral("/Files/recording_b_2025-03-07_09-01.txt");
    writeFile(liveTranscript, transcriptBytes(QStringLiteral("recording_a.wav"), "Live Recording", "one"));
    writeFile(fileTranscript, transcriptBytes(QStringLiteral("recording_b.WAV"), "File Upload", "two"));
    // The source named only below the separator does not count.
    writeFile(home.root() + QStringLiteral("/Live/body.txt"),
              "# Transcription\nType: Live Recording\n\n---\n\nSource: song.mp3\n");

    auto service = std::make_shared<RecordingsListingServiceMacOS>();
    const QList<RecordingFile> listed = awaitTask(service->listRecordings());
    QStringList names;
    for (const RecordingFile &r : listed)
        names.append(r.fileName);
    // Newest first by modification time: song at +180 s, then c, b and a.
    QCOMPARE(names, (QStringList{"song.mp3", "recording_c.wav", "recording_b.WAV", "recording_a.wav"}));

    const RecordingFile &song = listed[0];
    QCOMPARE(song.sizeBytes, 5000);
    // A non-WAV file has no duration and is never orphaned.
    QVERIFY(!song.duration);
    QVERIFY(!song.isOrphaned && !song.hasTranscription);
    QCOMPARE(song.modifiedAt, base.addSecs(180));

    const RecordingFile &cut = listed[1];
    // The cut-off WAV is flagged for recovery yet still gets a duration: its 32000 bytes give 1000
    // ms.
    QVERIFY(cut.isOrphaned && cut.needsRecovery);
    QCOMPARE(cut.duration, milliseconds(1000));

    QCOMPARE(listed[2].transcriptionPath, std::optional<QString>(fileTranscript));
    QVERIFY(listed[2].hasTranscription);
    // 64000 bytes give 2000 ms, and 320000 bytes give 10000 ms.
    QCOMPARE(listed[2].duration, milliseconds(2000));
    QCOMPARE(listed[3].transcriptionPath, std::optional<QString>(liveTranscript));
    QCOMPARE(listed[3].duration, milliseconds(10000));
    QCOMPARE(listed[3].filePath, live + QStringLiteral("/recording_a.wav"));
    QVERIFY(listed[3].toString().startsWith(QStringLiteral("RecordingFile(filePath: ") + live));
    QVERIFY(listed[3].toString().contains(QStringLiteral("duration: 10000ms, hasTranscription: true")));
    QVERIFY(log.contains(QStringLiteral("Listing recordings from: ") + live));
    QVERIFY(log.contains(QStringLiteral("Found 4 recordings")));

    // Looks up by the full recording path and finds the same transcript the listing paired.
    QCOMPARE(awaitTask(service->findTranscriptionForRecording(live + QStringLiteral("/recording_a.wav"))),
             std::optional<QString>(liveTranscript));
    QVERIFY(!awaitTask(service->findTranscriptionForRecording(live + QStringLiteral("/song.mp3"))));

    // The registry's pending list: no transcript and not cut off, in order.
    Registry registry({overrideWithValue<std::shared_ptr<RecordingsListingService>>(
        recordingsListingServiceProvider, service)});
    // The first read starts loading and returns an empty list until the recordings list has data.
    QVERIFY(registry.read(untranscribedRecordingsProvider).isEmpty()); // still loading
    QTRY_VERIFY(registry.read(recordingsListProvider).hasData());
    const QList<RecordingFile> pending = registry.read(untranscribedRecordingsProvider);
    QCOMPARE(pending.size(), 1);
    // recording_a and recording_b have transcripts and recording_c is cut off, which leaves only
    // the mp3.
    QCOMPARE(pending.first().fileName, QStringLiteral("song.mp3"));
}

void TestRecordingsListing::pairingReadsEachTranscriptOnce()
{
    TemporaryHome home;
    const int recordings = 40;
    const int transcripts = 60;
    for (int i = 0; i < recordings; ++i)
        writeFile(home.recordings() + QStringLiteral("/recording_%1.wav").arg(i), wavBytes(3200),
                  base.addSecs(i));
    for (int i = 0; i < transcripts; ++i) {
        // Every third recording has a transcript, some in each folder; the rest name nothing listed.
        const QString source = i % 3 == 0 && i / 3 < recordings
                                   ? QStringLiteral("recording_%1.wav").arg(i / 3)
                                   : QStringLiteral("elsewhere_%1.wav").arg(i);
        const QString folder = i % 2 ? QStringLiteral("/Files/") : QStringLiteral("/Live/");
        writeFile(home.root() + folder + QStringLiteral("t%1.txt").arg(i),
                  transcriptBytes(source, "Live Recording", QStringLiteral("text %1").arg(i)));
    }

    CountingReader reading;
    // The service takes the counting reader in place of its default.
    RecordingsListingServiceMacOS service(reading.reader());
    const QList<RecordingFile> listed = awaitTask(service.listRecordings());
    QCOMPARE(listed.size(), recordings);
    // All 60 transcripts are opened, each exactly once.
    QCOMPARE(reading.counts->size(), transcripts);
    QCOMPARE(reading.total(), transcripts); // not recordings × transcripts
    int paired = 0;
    for (const RecordingFile &recording : listed) {
        // Each pairing must agree with the brute-force rule.
        QCOMPARE(recording.transcriptionPath, naivePairing(home.root(), recording.fileName));
        paired += recording.hasTranscription ? 1 : 0;
    }
    QCOMPARE(paired, 20);

    // A second listing reads each once more, and no more.
    awaitTask(service.listRecordings());
    // Nothing is cached between listings.
    QCOMPARE(reading.total(), 2 * transcripts);
}

void TestRecordingsListing::cleanUpRepairsAudioAndRemovesOnlyEmptyFiles()
{
    TemporaryHome home;
    LogCapture log;
    const QString live = home.recordings();
    // 48000 bytes of audio after a header whose two size fields are zero.
    const QByteArray withAudio = wavBytes(48000, true);
    const QByteArray intact = wavBytes(3200);
    writeFile(live + QStringLiteral("/cut_with_audio.wav"), withAudio);
    writeFile(live + QStringLiteral("/cut_empty.wav"), wavBytes(0, true));
    // A RIFF file cut at 30 bytes, inside its header.
    writeFile(live + QStringLiteral("/tiny.WAV"), wavBytes(0, true).left(30));
    // Another program's file: never written to, never removed.
    QByteArray foreign = wavBytes(3200);
    qToLittleEndian<quint32>(40, foreign.data() + 16);
    qToLittleEndian<quint16>(0xfffe, foreign.data() + 20);
    qToLittleEndian<quint32>(0, foreign.data() + 40);
    writeFile(live + QStringLiteral("/foreign.wav"), foreign);
    writeFile(live + QStringLiteral("/zeros.wav"), QByteArray(30, '\0'));
    writeFile(live + QStringLiteral("/intact.wav"), intact);
    writeFile(live + QStringLiteral("/song.mp3"), QByteArray(30, '\0'));
    // A link to a cut-off file elsewhere is neither written through nor removed.
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("outside.wav"));
    writeFile(outside, wavBytes(3200, true));
    // The link points at a cut-off file outside the recordings folder.
    QVERIFY(QFile::link(outside, live + QStringLiteral("/link.wav")));

    RecordingsListingServiceMacOS service;
    const auto done = awaitTask(service.deleteOrphanedRecordings());
    // Only cut_with_audio is repaired; cut_empty and tiny.WAV are the two files deleted.
    QCOMPARE(done.repaired, 1);
    QCOMPARE(done.deleted, 2);

    const QByteArray repaired = readBytes(live + QStringLiteral("/cut_with_audio.wav"));
    QCOMPARE(repaired.size(), withAudio.size());
    // The RIFF size becomes the file length less 8, that is 44 + 48000 - 8 = 36 + 48000, and the
    // data size becomes the 48000 audio bytes.
    QCOMPARE(qFromLittleEndian<quint32>(repaired.constData() + 4), quint32(36 + 48000));
    QCOMPARE(qFromLittleEndian<quint32>(repaired.constData() + 40), quint32(48000));
    QCOMPARE(repaired.mid(44), withAudio.mid(44)); // the audio itself untouched
    // Bytes 8 to 39, the WAVE tag and the fmt chunk, stay as they were.
    QCOMPARE(repaired.mid(8, 32), withAudio.mid(8, 32));
    QVERIFY(!QFileInfo::exists(live + QStringLiteral("/cut_empty.wav")));
    QVERIFY(!QFileInfo::exists(live + QStringLiteral("/tiny.WAV")));
    QCOMPARE(readBytes(live + QStringLiteral("/intact.wav")), intact);
    // The extensible file, the 30 zero bytes, the intact WAV and the mp3 are all left alone.
    QCOMPARE(readBytes(live + QStringLiteral("/foreign.wav")), foreign);
    QCOMPARE(readBytes(live + QStringLiteral("/zeros.wav")), QByteArray(30, '\0'));
    QVERIFY(QFileInfo::exists(live + QStringLiteral("/song.mp3")));
    // The link survives as a link, and its target keeps both of its zero sizes.
    QVERIFY(QFileInfo(live + QStringLiteral("/link.wav")).isSymLink());
    QCOMPARE(readBytes(outside), wavBytes(3200, true));
    QVERIFY(log.contains(QStringLiteral("Repaired interrupted recording: ") + live + "/cut_with_audio.wav"));
    QVERIFY(log.contains(QStringLiteral("Deleted orphaned recording: ") + live + "/cut_empty.wav"));
    // The count in this line covers only the deleted files, not the repaired one.
    QVERIFY(log.contains(QStringLiteral("Cleaned up 2 orphaned recording(s)")));

    // Listed afterwards as a whole recording, ready to be transcribed.
    const QList<RecordingFile> listed = awaitTask(service.listRecordings());
    const auto it = std::find_if(listed.begin(), listed.end(),
                                 [](const RecordingFile &r) { return r.fileName == "cut_with_audio.wav"; });
    QVERIFY(it != listed.end());
    QVERIFY(!it->isOrphaned);
    // Once repaired, the file is no longer orphaned, and its 48000 bytes give 1500 ms.
    QCOMPARE(it->duration, milliseconds(1500));
    // A second clean-up finds nothing left to repair or delete.
    QCOMPARE(awaitTask(service.deleteOrphanedRecordings()), (RecordingsListingService::OrphanCleanup{0, 0}));
}

void TestRecordingsListing::sourceNameMustStayInTheRecordingsFolder_data()
{
    QTest::addColumn<QString>("name");
    // The expected outcome, stored as an int so it fits a test column.
    QTest::addColumn<int>("outcome");
    using Outcome = RecordingSource::Resolution::Outcome;
    QTest::addRow("plain name") << "recording_1.wav" << int(Outcome::found);
    // A link whose target is in the same folder is found. A link leading out of the folder, or to
    // nothing, is refused rather than reported missing.
    QTest::addRow("link to a file beside it") << "alias.wav" << int(Outcome::found);
    QTest::addRow("missing") << "recording_2.wav" << int(Outcome::missing);
    // Any name with a separator, a parent step or a dot name is refused, and so is an absolute
    // path or a name that denotes a folder.
    QTest::addRow("parent folders") << "../../.ssh/id_rsa" << int(Outcome::refused);
    QTest::addRow("dot dot") << ".." << int(Outcome::refused);
    QTest::addRow("dot") << "." << int(Outcome::refused);
    QTest::addRow("empty") << "" << int(Outcome::refused);
    QTest::addRow("subfolder") << "sub/inner.wav" << int(Outcome::refused);
    QTest::addRow("backslash") << "..\\secret" << int(Outcome::refused);
    QTest::addRow("absolute") << "/etc/passwd" << int(Outcome::refused);
    QTest::addRow("a folder") << "sub" << int(Outcome::refused);
    QTest::addRow("link leading out") << "escape.wav" << int(Outcome::refused);
    QTest::addRow("dangling link") << "dangling.wav" << int(Outcome::refused);
}

void TestRecordingsListing::sourceNameMustStayInTheRecordingsFolder()
{
    QFETCH(QString, name);
    QFETCH(int, outcome);
    TemporaryHome home;
    const QString live = home.recordings();
    writeFile(live + QStringLiteral("/recording_1.wav"), wavBytes(32));
    writeFile(live + QStringLiteral("/sub/inner.wav"), wavBytes(32));
    writeFile(home.path() + QStringLiteral("/.ssh/id_rsa"), "secret");
    QVERIFY(QFile::link(live + QStringLiteral("/recording_1.wav"), live + QStringLiteral("/alias.wav")));
    QVERIFY(QFile::link(home.path() + QStringLiteral("/.ssh/id_rsa"), live + QStringLiteral("/escape.wav")));
    QVERIFY(QFile::link(live + QStringLiteral("/gone.wav"), live + QStringLiteral("/dangling.wav")));

    // resolve works from the folder and the bare name alone.
    const RecordingSource::Resolution found = RecordingSource::resolve(live, name);
    QCOMPARE(int(found.outcome), outcome);
    if (found.outcome == RecordingSource::Resolution::Outcome::found)
        QCOMPARE(found.path, QDir(live).filePath(name));
    else
        QVERIFY(found.path.isEmpty());

    // The recording a delete offers to take along follows the same rule.
    const QString transcript = home.root() + QStringLiteral("/Live/t.txt");
    // The same name is written as a transcript's Source. The offered recording exists only when
    // resolve finds the name; missing and refused names give none.
    writeFile(transcript, transcriptBytes(name, "Live Recording", "text"));
    RecordingsListingServiceMacOS service;
    const auto source = awaitTask(service.findRecordingForTranscription(transcript));
    QCOMPARE(source.has_value(), found.outcome == RecordingSource::Resolution::Outcome::found);
    if (source)
        QCOMPARE(source->recordingPath, found.path);
}

void TestRecordingsListing::deleteRecordingStaysInTheFolder()
{
    TemporaryHome home;
    const QString live = home.recordings();
    const QString recording = live + QStringLiteral("/recording_1.wav");
    const QString outside = home.path() + QStringLiteral("/elsewhere/recording_2.wav");
    writeFile(recording, wavBytes(32));
    writeFile(outside, wavBytes(32));
    RecordingsListingServiceMacOS service;

    // An outside path is refused with an ArgumentError, and so is a path that starts in the folder
    // but climbs out through "..".
    for (const QString &path : {outside, live + QStringLiteral("/../../elsewhere/recording_2.wav")}) {
        const QString refused = errorOf(service.deleteRecording(path));
        QVERIFY2(refused.startsWith(QStringLiteral("ArgumentError: Not a recording in ")),
                 qPrintable(refused));
    }
    QVERIFY(QFileInfo::exists(outside));

    LogCapture log;
    awaitTask(service.deleteRecording(recording));
    QVERIFY(!QFileInfo::exists(recording));
    QVERIFY(log.contains(QStringLiteral("Deleted recording: ") + recording, LogLevel::info));
    // Deleting a file that is already gone completes without error.
    awaitTask(service.deleteRecording(recording)); // gone already: nothing to say
}

void TestRecordingsListing::revealAsksTheFileManagerAndFallsBackToTheFolder()
{
    PrivateBus bus;
    if (!bus.isUp())
        QFAIL("dbus-daemon did not start");
    TemporaryHome home;
    // The apostrophe and the space make the file URI need percent-encoding.
    const QString file = home.recordings() + QStringLiteral("/it's a recording.wav");
    writeFile(file, wavBytes(32));
    // Each reveal part gets its connection to the private bus through this factory.
    const auto connection = [&bus] { return bus.connection(); };

    // Nobody owns the name: no answer, so the folder is opened instead.
    {
        RecordingOpener opener;
        const DesktopOpener desktop(opener.program(), FileManagerReveal(connection));
        // With no owner of the file-manager name, showItem gives false, and reveal falls back to
        // opening the folder that holds the file.
        QVERIFY(!awaitTask(FileManagerReveal(connection).showItem(file)));
        QVERIFY(awaitTask(desktop.reveal(file)));
        // The fallback program is given the folder only.
        QCOMPARE(opener.arguments(), QStringList{home.recordings()});
    }
    // A file manager answers: it is asked to show the file, nothing else starts.
    FakeFileManager fileManager;
    QDBusConnection own = bus.connection();
    // The fake is exported at the standard object path and then takes the well-known name, so
    // calls from the reveal reach it.
    QVERIFY(own.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                               QDBusConnection::ExportScriptableSlots));
    QVERIFY(own.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    RecordingOpener opener;
    const DesktopOpener desktop(opener.program(), FileManagerReveal(connection));
    QVERIFY(awaitTask(desktop.reveal(file)));
    // A single fully encoded URI and no other items.
    QCOMPARE(fileManager.shown, QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)});
    // Gives any fallback process time to start before checking that none ran.
    QTest::qWait(200);
    QVERIFY(!opener.ran());
}

// Runs under a QCoreApplication, which gives an event loop with no GUI.
QTEST_GUILESS_MAIN(TestRecordingsListing)
#include "tst_recordings_listing.moc"
