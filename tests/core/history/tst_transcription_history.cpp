// The transcription history on a real SQLite file in the test's home folder,
// read back with the sqlite3 command: the schema, indexes and version of a
// new file, SQL NULL for absent values, millisecond timestamps, version-4
// ids, values that look like SQL, one connection per file, and a missing HOME.

#include "core/history/transcription_history_service_impl.h"
#include "support/await_task.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QtTest>

namespace {

// The sqlite3 command's answer to `sql` on the history file, trimmed.
QString sqlite(const QString &sql)
{
    // Runs the sqlite3 command against the same file the service uses; the ".timeout 2000" makes
    // it wait up to two seconds on a locked database instead of failing at once while a service
    // still holds its connection.
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {TranscriptionHistoryServiceImpl::databasePath(),
                                              QStringLiteral("-cmd"), QStringLiteral(".timeout 2000"), sql});
    // On a timeout or a non-zero exit, the answer becomes the error text with a prefix, so a
    // QCOMPARE fails and shows sqlite3's stderr instead of an empty string that could match by
    // chance.
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return QStringLiteral("sqlite3 failed: ") + QString::fromUtf8(process.readAllStandardError());
    // Rows come back one per line with columns joined by '|', which is why the expected strings
    // below use that separator; trimming drops the final newline.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Fixes the duration at 12345, the source at fileUpload and the confidence at 0.75, the values
// storesValuesAndNulls expects in the row; only the optional fields vary per call.
TranscriptionRecord save(TranscriptionHistoryService &service, const QString &text,
                         std::optional<QString> fileName = std::nullopt,
                         std::optional<QString> language = std::nullopt,
                         std::optional<int> chunks = std::nullopt,
                         std::optional<QString> savedPath = std::nullopt)
{
    // Runs the save to its end before returning, so each sqlite() call that follows sees the
    // committed row.
    return awaitTask(service.saveTranscription(text, 12345, TranscriptionSource::fileUpload, fileName,
                                               language, 0.75, chunks, savedPath));
}

} // namespace

// QtTest calls initTestCase once and init before every test function and every data row, so each
// case below starts against a home folder with no history in it.
class TestTranscriptionHistory : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void firstSaveCreatesTheDatabase();
    void storesValuesAndNulls_data();
    void storesValuesAndNulls();
    void valuesThatLookLikeSqlAreStoredAsText();
    void reopeningKeepsRowsAndSchema();
    void oneConnectionPerFileForEveryService();
    void missingHomeFails();
    void damagedHistoryIsKeptAndANewOneStarted_data();
    void damagedHistoryIsKeptAndANewOneStarted();
    void historyThatCannotBeOpenedIsNotReplaced();
    void recordTextAndJsonForms();

private:
    // The harness's HOME, under which every case's own folder is made.
    QString m_base;
    // The current case's folder, which HOME points to while the case runs.
    QString m_home;
};

void TestTranscriptionHistory::initTestCase()
{
    m_base = qEnvironmentVariable("HOME"); // the harness's own, removed after the test
    QVERIFY(!m_base.isEmpty());
}

void TestTranscriptionHistory::init()
{
    // A fresh home for every case, as a first start on a new machine.
    static int round = 0;
    // The static counter gives each case and data row its own folder (case-1, case-2, …), so no
    // case sees rows or files left by another.
    m_home = m_base + QStringLiteral("/case-%1").arg(++round);
    QVERIFY(QDir().mkpath(m_home));
    // Setting HOME here moves databasePath() to m_home/Quillet/.history.db, the path the checks
    // below build by hand.
    qputenv("HOME", m_home.toUtf8());
}

void TestTranscriptionHistory::firstSaveCreatesTheDatabase()
{
    // No Quillet folder before the first save, so the service must create the folder and file
    // itself, not the constructor.
    QVERIFY(!QDir(m_home).exists(QStringLiteral("Quillet")));
    TranscriptionHistoryServiceImpl service;
    QVERIFY(!service.isOpen());
    const TranscriptionRecord record = save(service, QStringLiteral("First words."));
    QVERIFY(service.isOpen());

    QVERIFY(QFileInfo(m_home + QStringLiteral("/Quillet/.history.db")).isFile());
    // A user_version of 1 marks the schema version a new file is given.
    QCOMPARE(sqlite(QStringLiteral("PRAGMA user_version")), QStringLiteral("1"));
    QCOMPARE(sqlite(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'")),
             QStringLiteral("transcriptions"));
    QCOMPARE(sqlite(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='idx_timestamp'")),
             QStringLiteral("CREATE INDEX idx_timestamp ON transcriptions(timestamp DESC)"));
    QCOMPARE(sqlite(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='idx_source'")),
             QStringLiteral("CREATE INDEX idx_source ON transcriptions(source)"));
    // Name, type, not-null and primary-key flag of every column, in order.
    QCOMPARE(
        sqlite(
            QStringLiteral("SELECT group_concat(name || ':' || type || ':' || \"notnull\" || ':' || pk, ' ') "
                           "FROM pragma_table_info('transcriptions')")),
        QStringLiteral("id:TEXT:0:1 text:TEXT:1:0 timestamp:INTEGER:1:0 duration_ms:INTEGER:1:0 "
                       "source:TEXT:1:0 original_file_name:TEXT:0:0 language:TEXT:0:0 confidence:REAL:0:0 "
                       "chunk_count:INTEGER:0:0 saved_file_path:TEXT:0:0 segments_json:TEXT:0:0"));
    // Only one row may exist, and its id must be the one the returned record carries.
    QCOMPARE(sqlite(QStringLiteral("SELECT id, text FROM transcriptions")),
             record.id + QStringLiteral("|First words."));
}

void TestTranscriptionHistory::storesValuesAndNulls_data()
{
    QTest::addColumn<bool>("withValues");
    QTest::newRow("every optional value") << true;
    QTest::newRow("no name, language, chunks or path") << false;
}

void TestTranscriptionHistory::storesValuesAndNulls()
{
    QFETCH(bool, withValues);
    TranscriptionHistoryServiceImpl service;
    // The clock is read before and after the save, so the stored timestamp must fall between the
    // two.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const TranscriptionRecord record =
        withValues ? save(service, QStringLiteral("Hello."), QStringLiteral("talk.mp3"), QStringLiteral("de"),
                          6, QStringLiteral("/x/talk.txt"))
                   : save(service, QStringLiteral("Hello."));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    // Lower-case hex in 8-4-4-4-12 groups, the third group starting with 4 (version 4) and the
    // fourth with 8, 9, a or b (the standard variant).
    QVERIFY2(QRegularExpression(
                 QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                 .match(record.id)
                 .hasMatch(),
             qPrintable(record.id));
    QCOMPARE(record.source, TranscriptionSource::fileUpload);
    QVERIFY(record.segments.isEmpty());
    QCOMPARE(sqlite(QStringLiteral("SELECT id FROM transcriptions")), record.id);

    // Milliseconds, 13 digits, stored as an integer, the record's own instant.
    const QString stamp = sqlite(QStringLiteral("SELECT timestamp FROM transcriptions"));
    // Milliseconds since the epoch have 13 digits from 10^12 (late 2001) up to 10^13 (year 2286);
    // a value in seconds would have only 10.
    QCOMPARE(stamp.size(), 13);
    // typeof rules out a timestamp stored as text or a real that merely prints as digits.
    QCOMPARE(sqlite(QStringLiteral("SELECT typeof(timestamp) FROM transcriptions")),
             QStringLiteral("integer"));
    QCOMPARE(stamp.toLongLong(), record.timestamp.toMSecsSinceEpoch());
    QVERIFY(stamp.toLongLong() >= before && stamp.toLongLong() <= after);

    // quote() prints SQL NULL as the bare word NULL and strings in single quotes, so an absent
    // value cannot pass for an empty string.
    const QString row = sqlite(QStringLiteral(
        "SELECT text, duration_ms, source, quote(original_file_name), quote(language), confidence, "
        "quote(chunk_count), quote(saved_file_path), quote(segments_json) FROM transcriptions"));
    // segments_json is NULL in both rows because save() passes no segments.
    if (withValues)
        QCOMPARE(row, QStringLiteral("Hello.|12345|fileUpload|'talk.mp3'|'de'|0.75|6|'/x/talk.txt'|NULL"));
    else
        QCOMPARE(row, QStringLiteral("Hello.|12345|fileUpload|NULL|NULL|0.75|NULL|NULL|NULL"));
    QCOMPARE(record.originalFileName.has_value(), withValues);
    QCOMPARE(record.chunkCount, withValues ? std::optional<int>(6) : std::nullopt);
}

void TestTranscriptionHistory::valuesThatLookLikeSqlAreStoredAsText()
{
    TranscriptionHistoryServiceImpl service;
    // Holds a quote, a closing parenthesis, a semicolon and a comment marker; if it were spliced
    // into SQL text, the insert would fail or the table would be dropped.
    const QString text = QStringLiteral("It's done'); DROP TABLE transcriptions; --");
    const QString name = QStringLiteral("o'brien \"notes\"; DELETE FROM transcriptions.wav");
    save(service, text, name);
    save(service, QStringLiteral("second"));
    // Two rows prove neither value ended a statement early or removed the table.
    QCOMPARE(sqlite(QStringLiteral("SELECT count(*) FROM transcriptions")), QStringLiteral("2"));
    QCOMPARE(sqlite(QStringLiteral("SELECT text FROM transcriptions WHERE original_file_name IS NOT NULL")),
             text);
    QCOMPARE(sqlite(QStringLiteral(
                 "SELECT original_file_name FROM transcriptions WHERE original_file_name IS NOT NULL")),
             name);
}

void TestTranscriptionHistory::reopeningKeepsRowsAndSchema()
{
    {
        // The inner scope destroys the first service before the second is built, so the second
        // opens a file nothing else holds.
        TranscriptionHistoryServiceImpl first;
        awaitTask(first.initialize());
        awaitTask(first.initialize()); // a second initialize is a no-op
        save(first, QStringLiteral("one"));
        // dispose() closes the connection; the save after it must reopen it without losing the row
        // "one".
        first.dispose();
        QVERIFY(!first.isOpen());
        // Disposed, it opens again on demand.
        save(first, QStringLiteral("two"));
    }
    TranscriptionHistoryServiceImpl second;
    save(second, QStringLiteral("three"));
    // rowid gives insertion order, so the three rows must come back in the order they were saved,
    // across the dispose and the second service.
    QCOMPARE(sqlite(QStringLiteral(
                 "SELECT group_concat(text, ',') FROM (SELECT text FROM transcriptions ORDER BY rowid)")),
             QStringLiteral("one,two,three"));
    QCOMPARE(sqlite(QStringLiteral("PRAGMA user_version")), QStringLiteral("1"));
    // "sql IS NOT NULL" leaves out SQLite's automatic index for the TEXT primary key, so the count
    // of 2 means idx_timestamp and idx_source were not created again on reopening.
    QCOMPARE(
        sqlite(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='index' AND sql IS NOT NULL")),
        QStringLiteral("2"));
}

void TestTranscriptionHistory::oneConnectionPerFileForEveryService()
{
    // The connection name is derived from the file's path, so both services look up the same entry
    // in QSqlDatabase's list.
    const QString name = HistoryDatabase::connectionName(TranscriptionHistoryServiceImpl::databasePath());
    auto a = std::make_unique<TranscriptionHistoryServiceImpl>();
    auto b = std::make_unique<TranscriptionHistoryServiceImpl>();
    // Saves from both, all started before any has finished.
    std::vector<QCoro::Task<TranscriptionRecord>> saves;
    // Even rows go to b and odd rows to a; every task is created before any is awaited, so saves
    // from both services overlap on one file.
    for (int i = 0; i < 10; ++i) {
        saves.push_back((i % 2 ? a : b)
                            ->saveTranscription(QStringLiteral("row %1").arg(i), i,
                                                TranscriptionSource::fileUpload, std::nullopt, std::nullopt,
                                                0.5, std::nullopt, std::nullopt));
    }
    QSet<QString> ids;
    for (auto &task : saves)
        ids.insert(awaitTask(std::move(task)).id);
    QCOMPARE(ids.size(), 10);
    QCOMPARE(sqlite(QStringLiteral("SELECT count(DISTINCT id) FROM transcriptions")), QStringLiteral("10"));
    // Two services on one file share one named connection rather than opening one each.
    QCOMPARE(QSqlDatabase::connectionNames().count(name), 1);

    // After a's dispose the entry must remain, since b has not let go of it.
    a->dispose();
    QCOMPARE(QSqlDatabase::connectionNames().count(name), 1); // b still holds it
    b.reset();
    a.reset();
    // Once both services are destroyed, the named connection is removed entirely.
    QCOMPARE(QSqlDatabase::connectionNames().count(name), 0);
}

void TestTranscriptionHistory::missingHomeFails()
{
    qunsetenv("HOME");
    TranscriptionHistoryServiceImpl service;
    // With HOME unset the save fails with this message, and the service stays closed.
    QCOMPARE(errorOf(service.saveTranscription(QStringLiteral("x"), 1, TranscriptionSource::fileUpload,
                                               std::nullopt, std::nullopt, 0.5, std::nullopt, std::nullopt)),
             QStringLiteral("StateError: HOME environment variable not set"));
    QVERIFY(!service.isOpen());
    qputenv("HOME", m_home.toUtf8());
}

void TestTranscriptionHistory::damagedHistoryIsKeptAndANewOneStarted_data()
{
    QTest::addColumn<bool>("notADatabase");
    QTest::newRow("not a database at all") << true;
    QTest::newRow("its table's pages overwritten") << false;
}

void TestTranscriptionHistory::damagedHistoryIsKeptAndANewOneStarted()
{
    QFETCH(bool, notADatabase);
    const QString path = TranscriptionHistoryServiceImpl::databasePath();
    if (notADatabase) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 40 bytes repeated 200 times gives an 8000-byte file whose header is not SQLite's.
        file.write(QByteArray("a text file where the history should be\n").repeated(200));
    } else {
        TranscriptionHistoryServiceImpl earlier;
        save(earlier, QStringLiteral("kept in the old file"));
        // Disposing closes the file, so the bytes overwritten below are not written back by a
        // still-open connection.
        earlier.dispose();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // More than one page must exist, so there is data beyond the first 4096 bytes to overwrite
        // with 0xab.
        QVERIFY(file.size() > 4096);
        QVERIFY(file.seek(4096)); // the first page, with the schema, stays readable
        file.write(QByteArray(file.size() - 4096, char(0xab)));
    }
    QFile damaged(path);
    QVERIFY(damaged.open(QIODevice::ReadOnly));
    // A copy of the damaged bytes, taken before the service runs, to compare byte for byte with
    // the file the service moves aside.
    const QByteArray damagedBytes = damaged.readAll();
    damaged.close();

    TranscriptionHistoryServiceImpl service;
    const TranscriptionRecord record = save(service, QStringLiteral("saved after all"));
    QCOMPARE(sqlite(QStringLiteral("SELECT id, text FROM transcriptions")),
             record.id + QStringLiteral("|saved after all"));
    QCOMPARE(sqlite(QStringLiteral("PRAGMA user_version")), QStringLiteral("1"));

    // QDir::Hidden is needed because the kept file's name begins with a dot, as the history file's
    // does.
    const QStringList kept =
        QDir(m_home + QStringLiteral("/Quillet"))
            .entryList({QStringLiteral(".history.db.broken-*")}, QDir::Files | QDir::Hidden);
    QCOMPARE(kept.size(), 1);
    QFile keptFile(m_home + QStringLiteral("/Quillet/") + kept.first());
    QVERIFY(keptFile.open(QIODevice::ReadOnly));
    QCOMPARE(keptFile.readAll(), damagedBytes);
    // Neither the kept copy nor the new history may be readable by group or others.
    QCOMPARE(keptFile.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // The notice names the kept file, and takeNotice hands it out once, then returns nothing.
    const std::optional<QString> notice = service.takeNotice();
    QVERIFY(notice);
    QVERIFY2(notice->contains(kept.first()), qPrintable(*notice));
    QVERIFY(!service.takeNotice()); // said once
}

// Not damaged, only out of reach: nothing is moved, and the cause is the error.
void TestTranscriptionHistory::historyThatCannotBeOpenedIsNotReplaced()
{
    const QString path = TranscriptionHistoryServiceImpl::databasePath();
    QVERIFY(QFile::remove(path));
    // A directory put where the file belongs makes opening fail without the file being damaged.
    QVERIFY(QDir().mkpath(path));
    TranscriptionHistoryServiceImpl service;
    const QString error =
        errorOf(service.saveTranscription(QStringLiteral("x"), 1, TranscriptionSource::fileUpload,
                                          std::nullopt, std::nullopt, 0.5, std::nullopt, std::nullopt));
    QVERIFY2(error.contains(QStringLiteral("unable to open database file")), qPrintable(error));
    QVERIFY(QFileInfo(path).isDir());
    // AllEntries instead of Files, so a directory moved aside under a "broken" name would also be
    // caught.
    QVERIFY(QDir(m_home + QStringLiteral("/Quillet"))
                .entryList({QStringLiteral(".history.db.broken-*")}, QDir::AllEntries | QDir::Hidden)
                .isEmpty());
    QVERIFY(!service.takeNotice());
}

void TestTranscriptionHistory::recordTextAndJsonForms()
{
    TranscriptionRecord record;
    record.id = QStringLiteral("1b4e28ba-2fa1-4d2b-883f-0016d3cca427");
    record.text = QStringLiteral("Hi");
    // A local time with no offset; both text forms print it with milliseconds and no zone.
    record.timestamp = QDateTime(QDate(2026, 3, 1), QTime(9, 30, 5, 120));
    record.durationMs = 4000;
    record.language = QStringLiteral("en");
    record.confidence = 0.5;
    record.chunkCount = 2;
    // Absent optionals print as null; toString prefixes the source with its enum type name, while
    // the JSON form gives the bare name.
    QCOMPARE(
        record.toString(),
        QStringLiteral("TranscriptionRecord(id: 1b4e28ba-2fa1-4d2b-883f-0016d3cca427, text: Hi, timestamp: "
                       "2026-03-01T09:30:05.120, durationMs: 4000, source: TranscriptionSource.fileUpload, "
                       "originalFileName: null, language: en, confidence: 0.5, chunkCount: 2, savedFilePath: "
                       "null, segments: [])"));
    QCOMPARE(
        record.toJson(),
        QStringLiteral("{\"id\":\"1b4e28ba-2fa1-4d2b-883f-0016d3cca427\",\"text\":\"Hi\",\"timestamp\":"
                       "\"2026-03-01T09:30:05.120\",\"durationMs\":4000,\"source\":\"fileUpload\","
                       "\"originalFileName\":null,\"language\":\"en\",\"confidence\":0.5,\"chunkCount\":2,"
                       "\"savedFilePath\":null,\"segments\":[]}"));
    TranscriptionRecord other = record;
    // A copy compares equal; adding one segment below must make it differ, so equality takes the
    // segments into account.
    QCOMPARE(other, record);
    other.segments.append({QStringLiteral("Hi"), 0, 900});
    QVERIFY(!(other == record));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestTranscriptionHistory)
#include "tst_transcription_history.moc"
