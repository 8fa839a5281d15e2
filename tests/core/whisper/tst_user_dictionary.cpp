// The user dictionary: its stored and exported JSON, the reading rules, the
// changes and their storage, imports, the per-domain prompt, and the state
// holder with its registry entries.

#include "core/whisper/dictionary/dictionary_providers.h"
#include "shared/providers/app_providers.h"
#include "support/await_task.h"
#include "support/log_capture.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// The date is fixed and Qt::LocalTime is used, so entries differ only by the hour and minute
// given. Their stored form carries no zone suffix.
QDateTime localTime(int hour, int minute = 0)
{
    return QDateTime(QDate(2024, 1, 15), QTime(hour, minute, 0), Qt::LocalTime);
}

// The argument order here is term, hint, domain. UserDictionary::addTerm takes term, domain, hint,
// so calls of the two read differently.
DictionaryEntry entry(QString term, std::optional<QString> hint = std::nullopt,
                      std::optional<QString> domain = std::nullopt, bool enabled = true,
                      QDateTime created = localTime(10, 30))
{
    return DictionaryEntry{std::move(term), std::move(hint), std::move(domain), enabled, std::move(created)};
}

// Returns the terms in list order, for comparisons that ignore every other field.
QStringList terms(const QList<DictionaryEntry> &entries)
{
    QStringList list;
    for (const DictionaryEntry &e : entries)
        list.append(e.term);
    return list;
}

// This is the preferences key under which the dictionary list is stored.
const QString key = QString::fromLatin1(UserDictionary::preferencesKey);

} // namespace

// Each test gets a fresh temporary directory holding the prefs.ini that all of its store objects
// share.
class TestUserDictionary : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void storedAndExportedForms();
    void timestamps_data();
    void timestamps();
    void readingRules_data();
    void readingRules();
    void equalityLeavesOutTheCreationTime();

    void changesAreStoredAndReadBack();
    void termsAreNamedInAnyLetterCase();
    void storedValueThatDoesNotRead_data();
    void storedValueThatDoesNotRead();
    void anEarlierBackupIsNeverOverwritten();
    void aBackupThatCannotBeWrittenStopsTheSave();
    void failedWriteKeepsTheChangeInMemory();

    void importAddsOnlyNewTerms();
    void importOfAHundredThousandTerms();
    void importOfBadTextChangesNothing_data();
    void importOfBadTextChangesNothing();
    void exportThenImport();

    void promptForDomain();

    void notifierPublishesEveryChange();
    void reloadSeesTheOtherWindowsWrites();

private:
    // Each call opens a separate QSettings on the same ini file, so a read sees only what an
    // earlier writer synced.
    std::shared_ptr<QSettings> openStore() const
    {
        return std::make_shared<QSettings>(m_dir->filePath(QStringLiteral("prefs.ini")),
                                           QSettings::IniFormat);
    }
    QString storedText() const { return openStore()->value(key).toString(); }
    void store(const QString &text) const
    {
        auto settings = openStore();
        settings->setValue(key, text);
        // sync() makes the value reach the file before another QSettings object opens it.
        settings->sync();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestUserDictionary::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestUserDictionary::cleanup()
{
    m_dir.reset();
}

void TestUserDictionary::storedAndExportedForms()
{
    // One local entry with defaults and one UTC entry with hint, domain and milliseconds together
    // cover nulls, quote escaping and both time forms.
    const QList<DictionaryEntry> entries{
        entry(QStringLiteral("Kubernetes")),
        entry(QStringLiteral("Say \"hi\""), QStringLiteral("jay-son"), QStringLiteral("software"), false,
              QDateTime(QDate(2024, 2, 1), QTime(8, 5, 9, 7), Qt::UTC)),
    };
    // The compact form has no spaces. Local times end without a zone and UTC ones with Z, always
    // with three millisecond digits, so 7 ms is written .007.
    const QString compact =
        R"([{"term":"Kubernetes","phoneticHint":null,"domainId":null,"isEnabled":true,"createdAt":"2024-01-15T10:30:00.000"},)"
        R"({"term":"Say \"hi\"","phoneticHint":"jay-son","domainId":"software","isEnabled":false,"createdAt":"2024-02-01T08:05:09.007Z"}])";
    QCOMPARE(DictionaryJson::encode(entries, false), compact);

    const QString indented = QStringLiteral("[\n"
                                            "  {\n"
                                            "    \"term\": \"Kubernetes\",\n"
                                            "    \"phoneticHint\": null,\n"
                                            "    \"domainId\": null,\n"
                                            "    \"isEnabled\": true,\n"
                                            "    \"createdAt\": \"2024-01-15T10:30:00.000\"\n"
                                            "  },\n"
                                            "  {\n"
                                            "    \"term\": \"Say \\\"hi\\\"\",\n"
                                            "    \"phoneticHint\": \"jay-son\",\n"
                                            "    \"domainId\": \"software\",\n"
                                            "    \"isEnabled\": false,\n"
                                            "    \"createdAt\": \"2024-02-01T08:05:09.007Z\"\n"
                                            "  }\n"
                                            "]");
    QCOMPARE(DictionaryJson::encode(entries, true), indented);
    // An empty list is "[]" even in the indented form.
    QCOMPARE(DictionaryJson::encode({}, true), QStringLiteral("[]"));

    // Both read back to the same entries, times included.
    for (const QString &text : {compact, indented}) {
        const QList<DictionaryEntry> decoded = DictionaryJson::decode(text);
        QCOMPARE(decoded, entries);
        // Entry equality leaves out createdAt, so the times are compared on their own, including
        // that the UTC one stays UTC.
        QCOMPARE(decoded.at(0).createdAt, entries.at(0).createdAt);
        QCOMPARE(decoded.at(1).createdAt, entries.at(1).createdAt);
        QCOMPARE(decoded.at(1).createdAt.timeSpec(), Qt::UTC);
    }
}

void TestUserDictionary::timestamps_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written"); // empty: does not read
    QTest::newRow("stored form") << "2024-01-15T10:30:00.000"
                                 << "2024-01-15T10:30:00.000";
    // Microseconds are cut to milliseconds: .123456 becomes .123.
    QTest::newRow("microseconds") << "2024-01-15T10:30:00.123456"
                                  << "2024-01-15T10:30:00.123";
    QTest::newRow("date only") << "2024-01-15"
                               << "2024-01-15T00:00:00.000";
    QTest::newRow("space, no seconds") << "2024-01-15 10:30"
                                       << "2024-01-15T10:30:00.000";
    // The basic format without separators reads the same as the extended one.
    QTest::newRow("basic format") << "20240115T103000"
                                  << "2024-01-15T10:30:00.000";
    QTest::newRow("zulu") << "2024-01-15T10:30:00Z"
                          << "2024-01-15T10:30:00.000Z";
    // An offset is converted to UTC: 10:30 at +02:00 becomes 08:30Z.
    QTest::newRow("offset") << "2024-01-15T10:30:00+02:00"
                            << "2024-01-15T08:30:00.000Z";
    // 22:30:00.5 at -03:30 gains three and a half hours, giving 02:00:00.500Z on the following
    // day.
    QTest::newRow("negative offset over midnight") << "2024-01-15T22:30:00.5-0330"
                                                   << "2024-01-16T02:00:00.500Z";
    // Out-of-range fields, words, empty text and leftover text all make the value unreadable.
    QTest::newRow("month 13") << "2024-13-01T10:00:00"
                              << "";
    QTest::newRow("hour 25") << "2024-01-15T25:00:00"
                             << "";
    QTest::newRow("words") << "yesterday"
                           << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("trailing text") << "2024-01-15T10:30:00 please"
                                   << "";
}

void TestUserDictionary::timestamps()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    const auto parsed = DictionaryJson::parseTimestamp(text);
    QCOMPARE(parsed.has_value(), !written.isEmpty());
    if (parsed)
        QCOMPARE(DictionaryJson::formatTimestamp(*parsed), written);
}

void TestUserDictionary::readingRules_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<bool>("enabled");
    const QString created = QStringLiteral(R"("createdAt":"2024-01-15T10:30:00.000")");
    // term and createdAt are the only required keys. Hint, domain and isEnabled may be absent.
    QTest::newRow("minimal") << R"({"term":"API",)" + created + "}" << true << true;
    // Null is accepted for the optional keys, and a null isEnabled reads as enabled.
    QTest::newRow("nulls") << R"({"term":"API","phoneticHint":null,"domainId":null,"isEnabled":null,)" +
                                  created + "}"
                           << true << true;
    QTest::newRow("disabled, other keys ignored")
        << R"({"term":"API","isEnabled":false,"colour":"red",)" + created + "}" << true << false;
    QTest::newRow("no term") << "{" + created + "}" << false << false;
    // A wrong type in any field rejects the entry instead of being converted.
    QTest::newRow("term a number") << R"({"term":5,)" + created + "}" << false << false;
    QTest::newRow("hint a number") << R"({"term":"API","phoneticHint":1,)" + created + "}" << false << false;
    QTest::newRow("domain a boolean")
        << R"({"term":"API","domainId":true,)" + created + "}" << false << false;
    QTest::newRow("enabled a text") << R"({"term":"API","isEnabled":"yes",)" + created + "}" << false
                                    << false;
    QTest::newRow("no createdAt") << R"({"term":"API"})" << false << false;
    QTest::newRow("createdAt a number") << R"({"term":"API","createdAt":1705314600})" << false << false;
    QTest::newRow("createdAt not a date") << R"({"term":"API","createdAt":"soon"})" << false << false;
}

void TestUserDictionary::readingRules()
{
    QFETCH(QString, object);
    QFETCH(bool, reads);
    QFETCH(bool, enabled);
    // A text that is not an object gives an empty QJsonObject, which then fails for lack of a
    // term.
    const QJsonObject json = QJsonDocument::fromJson(object.toUtf8()).object();
    try {
        const DictionaryEntry read = DictionaryEntry::fromJson(json);
        QVERIFY2(reads, "read although it breaks the rules");
        QCOMPARE(read.term, QStringLiteral("API"));
        QCOMPARE(read.isEnabled, enabled);
        QVERIFY(!read.phoneticHint && !read.domainId);
    } catch (const AppException &error) {
        QVERIFY2(!reads, qPrintable(error.toString()));
        QVERIFY(error.message().startsWith(QStringLiteral("Invalid dictionary entry")));
    }
}

void TestUserDictionary::equalityLeavesOutTheCreationTime()
{
    const DictionaryEntry a =
        entry(QStringLiteral("API"), QStringLiteral("ay-pee-eye"), std::nullopt, true, localTime(9));
    const DictionaryEntry b =
        entry(QStringLiteral("API"), QStringLiteral("ay-pee-eye"), std::nullopt, true, localTime(17));
    // Same term, hint, domain and enabled state compare and hash equal, even with different
    // creation hours.
    QCOMPARE(a, b);
    QCOMPARE(qHash(a), qHash(b));
    QVERIFY(a != entry(QStringLiteral("API"))); // a hint of none differs
    // An empty hint differs from no hint at all.
    QVERIFY(entry(QStringLiteral("x"), QString()) != entry(QStringLiteral("x")));

    // toggled() returns a copy with isEnabled flipped and createdAt kept. Toggling twice gives
    // back an equal entry.
    const DictionaryEntry off = a.toggled();
    QCOMPARE(off.isEnabled, false);
    QCOMPARE(off.createdAt, a.createdAt);
    QCOMPARE(off.toggled(), a);
    // toString shows a missing domain as null and writes the time with a space instead of T.
    QCOMPARE(a.toString(),
             QStringLiteral("DictionaryEntry(term: API, phoneticHint: ay-pee-eye, domainId: null, "
                            "isEnabled: true, createdAt: 2024-01-15 09:00:00.000)"));
}

void TestUserDictionary::changesAreStoredAndReadBack()
{
    LogCapture log;
    {
        // This dictionary is destroyed at the end of the block, so everything after it reads only
        // what was stored.
        UserDictionary dictionary(openStore());
        awaitTask(dictionary.addTerm(QStringLiteral("Kubernetes")));
        // addTerm takes the domain second and the hint third. So JSON gets the hint jay-son and
        // HIPAA the domain medical.
        awaitTask(dictionary.addTerm(QStringLiteral("JSON"), std::nullopt, QStringLiteral("jay-son")));
        awaitTask(dictionary.addTerm(QStringLiteral("HIPAA"), QStringLiteral("medical")));
        // Toggling by the lower-case name still finds Kubernetes.
        awaitTask(dictionary.toggleEntry(QStringLiteral("kubernetes")));
        QVERIFY(log.contains(QStringLiteral("Added dictionary entry: HIPAA"), LogLevel::info));
    }

    const QString stored = storedText();
    // The stored form is the compact one, with no line breaks and no ": ".
    QVERIFY2(!stored.contains(QLatin1Char('\n')) && !stored.contains(QStringLiteral(": ")),
             qPrintable(stored));
    static const QRegularExpression storedTime(
        QStringLiteral(R"("createdAt":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}")"));
    // Each of the three entries has its time in the local millisecond form, without a zone.
    QCOMPARE(stored.count(storedTime), 3);

    UserDictionary reader(openStore());
    // A new dictionary is not loaded until load() is called.
    QVERIFY(!reader.isLoaded());
    awaitTask(reader.load());
    QVERIFY(reader.isLoaded());
    QCOMPARE(reader.entries(), (QList<DictionaryEntry>{
                                   entry(QStringLiteral("Kubernetes"), std::nullopt, std::nullopt, false),
                                   entry(QStringLiteral("JSON"), QStringLiteral("jay-son")),
                                   entry(QStringLiteral("HIPAA"), std::nullopt, QStringLiteral("medical"))}));
    QVERIFY(log.contains(QStringLiteral("Loaded 3 user dictionary entries"), LogLevel::info));

    // Text the preferences file format treats specially comes back as it was.
    const QString awkward = QStringLiteral("Caf\u00e9; \"x\", a\\b = [c]\n#d");
    {
        UserDictionary writer(openStore());
        // The term's semicolon, quotes, comma, backslash, equals sign, brackets, newline and # all
        // pass through the ini file unchanged. So does the hint " , ".
        awaitTask(writer.addTerm(awkward, QStringLiteral("software"), QStringLiteral(" , ")));
        // Removing by the upper-cased term still finds the entry, since letter case is ignored.
        awaitTask(writer.removeEntry(awkward.toUpper()));
        awaitTask(writer.addTerm(awkward, QStringLiteral("software"), QStringLiteral(" , ")));
    }
    UserDictionary rereader(openStore());
    awaitTask(rereader.load());
    QCOMPARE(rereader.entries().last(), entry(awkward, QStringLiteral(" , "), QStringLiteral("software")));
    // The entry is removed again so the dictionaries below see only the three earlier terms.
    awaitTask(rereader.removeEntry(awkward));

    // The first change loads the stored list before it appends.
    UserDictionary another(openStore());
    // The first change on an unloaded dictionary loads the stored three terms before appending, so
    // none of them are lost.
    awaitTask(another.addTerm(QStringLiteral("Figma")));
    QCOMPARE(terms(another.entries()), QStringList({"Kubernetes", "JSON", "HIPAA", "Figma"}));

    // clear() does not load first, and stores the empty list.
    UserDictionary clearing(openStore());
    // clear() stores "[]" directly, without reading the stored list first.
    awaitTask(clearing.clear());
    QCOMPARE(storedText(), QStringLiteral("[]"));
}

void TestUserDictionary::termsAreNamedInAnyLetterCase()
{
    LogCapture log;
    UserDictionary dictionary(openStore());
    awaitTask(dictionary.addTerm(QStringLiteral("JSON")));
    // A term already present in any letter case is not added again, even with another domain. The
    // warning names the rejected spelling.
    awaitTask(dictionary.addTerm(QStringLiteral("json"), QStringLiteral("software")));
    QCOMPARE(terms(dictionary.entries()), QStringList({"JSON"}));
    QVERIFY(log.contains(QStringLiteral("Dictionary entry already exists: json"), LogLevel::warning));

    const QString before = storedText();
    // Toggling a term that is not present changes nothing in memory.
    awaitTask(dictionary.toggleEntry(QStringLiteral("nothing like it")));
    QCOMPARE(dictionary.entries().first().isEnabled, true);
    awaitTask(dictionary.toggleEntry(QStringLiteral("Json")));
    QCOMPARE(dictionary.entries().first().isEnabled, false);
    // The toggle of "Json" reached storage.
    QVERIFY(storedText() != before);

    awaitTask(dictionary.removeEntry(QStringLiteral("jSoN")));
    QVERIFY(dictionary.entries().isEmpty());
    QCOMPARE(storedText(), QStringLiteral("[]"));
    // The log names the term as passed to removeEntry, not as stored.
    QVERIFY(log.contains(QStringLiteral("Removed dictionary entry: jSoN"), LogLevel::info));

    // Removing a term that is not there still saves (and says so).
    store(QStringLiteral("garbage the next save replaces"));
    // Even a removal that finds nothing saves the current list, replacing the garbage written just
    // before.
    awaitTask(dictionary.removeEntry(QStringLiteral("absent")));
    QCOMPARE(storedText(), QStringLiteral("[]"));
}

void TestUserDictionary::storedValueThatDoesNotRead_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("failed");         // the load as a whole failed (error logged)
    QTest::addColumn<QStringList>("kept");    // the terms that still read
    QTest::addColumn<QStringList>("skipped"); // the entries named in warnings
    QTest::addColumn<bool>("backedUp");       // the raw value kept before the first save

    // good(term) builds a minimal valid entry.
    const auto good = [](const char *term) {
        return QStringLiteral(R"({"term":"%1","createdAt":"2024-01-15T10:30:00.000"})")
            .arg(QString::fromUtf8(term));
    };
    const auto list = [](const QStringList &elements) { return "[" + elements.join(",") + "]"; };

    // Empty text is an empty dictionary, not a failure, and needs no backup.
    QTest::newRow("empty text") << "" << false << QStringList() << QStringList() << false;
    // Text that is not JSON, or JSON that is not a list, fails the whole load. It yields no terms,
    // logs an error, and is backed up at the next save.
    QTest::newRow("not JSON") << "{not json" << true << QStringList() << QStringList() << true;
    QTest::newRow("an object") << R"({"term":"API"})" << true << QStringList() << QStringList() << true;
    // Inside a list, each unreadable element is skipped with a warning "Entry i of n", counting
    // from 1, and the rest are kept.
    QTest::newRow("no createdAt") << list({good("API"), R"({"term":"X"})"}) << false << QStringList{"API"}
                                  << QStringList{"Entry 2 of 2"} << true;
    QTest::newRow("a date that does not parse")
        << list({good("Docker"), R"({"term":"Later","createdAt":"soon"})", good("Figma")}) << false
        << QStringList{"Docker", "Figma"} << QStringList{"Entry 2 of 3"} << true;
    QTest::newRow("a term that is a number")
        << list({R"({"term":5,"createdAt":"2024-01-15T10:30:00.000"})", good("Kubernetes")}) << false
        << QStringList{"Kubernetes"} << QStringList{"Entry 1 of 2"} << true;
    QTest::newRow("an element that is not an object")
        << list({good("Docker"), R"("Figma")", good("HIPAA")}) << false << QStringList{"Docker", "HIPAA"}
        << QStringList{"Entry 2 of 3"} << true;
    // A null, an entry with a wrong-typed isEnabled and a nested list are all skipped. The
    // non-ASCII term reads.
    QTest::newRow("several unreadable ones")
        << list({"null", good("Docker"), R"({"term":"A","isEnabled":"yes","createdAt":"2024-01-15"})",
                 good("Caf\u00e9"), "[1,2]"})
        << false << QStringList{"Docker", "Caf\u00e9"}
        << QStringList{"Entry 1 of 5", "Entry 3 of 5", "Entry 5 of 5"} << true;
    QTest::newRow("none readable") << list({"1", R"({"term":null})"}) << false << QStringList()
                                   << QStringList{"Entry 1 of 2", "Entry 2 of 2"} << true;
    // A fully readable list needs no backup.
    QTest::newRow("all readable") << list({good("Docker")}) << false << QStringList{"Docker"} << QStringList()
                                  << false;
}

void TestUserDictionary::storedValueThatDoesNotRead()
{
    QFETCH(QString, stored);
    QFETCH(bool, failed);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, skipped);
    QFETCH(bool, backedUp);
    LogCapture log;
    store(stored);
    UserDictionary dictionary(openStore());

    awaitTask(dictionary.load());

    // Even a failed load marks the dictionary as loaded, so later changes do not load again.
    QVERIFY(dictionary.isLoaded());
    QCOMPARE(terms(dictionary.entries()), kept);
    QCOMPARE(log.contains(QStringLiteral("Failed to load user dictionary"), LogLevel::error), failed);
    const QString warning = QStringLiteral("Skipped unreadable user dictionary entry: ");
    QCOMPARE(log.count(warning), skipped.size());
    for (const QString &name : skipped)
        QVERIFY2(log.contains(warning + name, LogLevel::warning), qPrintable(name));
    // Loading alone writes nothing.
    QVERIFY(!openStore()->contains(QLatin1String(UserDictionary::backupKey)));
    // Loading leaves the stored text untouched.
    QCOMPARE(storedText(), stored);

    // The next save keeps the readable terms and, first, what was stored.
    awaitTask(dictionary.addTerm(QStringLiteral("New")));
    // The save writes only the readable terms plus the new one. Whatever did not read survives
    // only in the backup.
    QCOMPARE(terms(DictionaryJson::decode(storedText())), kept + QStringList{"New"});
    const auto preferences = openStore();
    QCOMPARE(preferences->contains(QLatin1String(UserDictionary::backupKey)), backedUp);
    if (backedUp)
        QCOMPARE(preferences->value(QLatin1String(UserDictionary::backupKey)).toString(), stored);
    // Kept once: later saves leave the backup alone.
    awaitTask(dictionary.addTerm(QStringLiteral("Newer")));
    // After a second save the store holds just the list, plus the single backup key when one was
    // needed.
    QCOMPARE(openStore()->allKeys().size(), backedUp ? 2 : 1);
}

void TestUserDictionary::anEarlierBackupIsNeverOverwritten()
{
    LogCapture log;
    // The "x" element and the entry without createdAt make this value partly unreadable, so the
    // first save backs it up under backupKey.
    const QString first = QStringLiteral(R"([{"term":"Old"},"x"])");
    const QString second = QStringLiteral("{broken");
    store(first);
    {
        UserDictionary dictionary(openStore());
        awaitTask(dictionary.addTerm(QStringLiteral("A")));
    }
    store(second);
    {
        UserDictionary dictionary(openStore());
        // Adding B backs up "{broken" first. backupKey is already taken, so this backup goes under
        // backupKey followed by _2.
        awaitTask(dictionary.addTerm(QStringLiteral("B")));
        // The same value met again is kept once, not under a third key.
        store(second);
        // reload reads the broken value again and drops B, so the only term saved afterwards is C.
        awaitTask(dictionary.reload());
        awaitTask(dictionary.addTerm(QStringLiteral("C")));
    }
    const auto preferences = openStore();
    const QString key = QString::fromLatin1(UserDictionary::backupKey);
    // The first backup still holds the first value, and the repeated second value gets no third
    // key.
    QCOMPARE(preferences->value(key).toString(), first);
    QCOMPARE(preferences->value(key + QStringLiteral("_2")).toString(), second);
    QVERIFY(!preferences->contains(key + QStringLiteral("_3")));
    QCOMPARE(terms(DictionaryJson::decode(storedText())), QStringList({"C"}));
    QVERIFY(log.contains(QStringLiteral("Kept the stored user dictionary"), LogLevel::warning));
}

void TestUserDictionary::aBackupThatCannotBeWrittenStopsTheSave()
{
    LogCapture log;
    // The 7 is unreadable, so the next save must first back up the raw value.
    store(QStringLiteral(R"([{"term":"Docker","createdAt":"2024-01-15"},7])"));
    UserDictionary dictionary(openStore());
    awaitTask(dictionary.load());
    // A folder where the store's file was: nothing can be written.
    const QString file = m_dir->filePath(QStringLiteral("prefs.ini"));
    // Replacing the ini file with a directory makes every write to the store fail.
    QVERIFY(QFile::remove(file));
    QVERIFY(QDir().mkdir(file));

    awaitTask(dictionary.addTerm(QStringLiteral("New")));

    // The save stopped at the backup, before the list would replace it.
    QVERIFY(log.contains(QStringLiteral("Failed to save user dictionary"), LogLevel::error));
    // The error says the backup step failed, and no write of the list follows it.
    QVERIFY(log.contains(QStringLiteral("did not take the backup"), LogLevel::error));
    QVERIFY(!log.contains(QStringLiteral("did not take the write")));
    // The in-memory list still holds the change.
    QCOMPARE(terms(dictionary.entries()), QStringList({"Docker", "New"}));
}

void TestUserDictionary::failedWriteKeepsTheChangeInMemory()
{
    LogCapture log;
    // A folder where the store's file should be: nothing can be written.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("blocked.ini")));
    UserDictionary dictionary(
        std::make_shared<QSettings>(m_dir->filePath(QStringLiteral("blocked.ini")), QSettings::IniFormat));

    // The save fails, but the added term stays in memory.
    awaitTask(dictionary.addTerm(QStringLiteral("Docker")));

    QCOMPARE(terms(dictionary.entries()), QStringList({"Docker"}));
    QVERIFY(log.contains(QStringLiteral("Failed to save user dictionary"), LogLevel::error));
}

void TestUserDictionary::importAddsOnlyNewTerms()
{
    LogCapture log;
    UserDictionary dictionary(openStore());
    awaitTask(dictionary.addTerm(QStringLiteral("Docker")));
    // There are four entries: Foo with every field set, FOO and docker clashing in letter case
    // with Foo and the stored Docker, and Bar.
    const QString text = DictionaryJson::encode(
        {entry(QStringLiteral("Foo"), QStringLiteral("foo-hint"), QStringLiteral("legal"), false,
               localTime(8)),
         entry(QStringLiteral("FOO")), entry(QStringLiteral("docker")), entry(QStringLiteral("Bar"))},
        true);

    // Only Foo and Bar are new. FOO loses to the Foo earlier in the same text, and docker to the
    // stored Docker.
    QCOMPARE(awaitTask(dictionary.importFromJson(text)), 2);

    const QList<DictionaryEntry> expected{
        entry(QStringLiteral("Docker")),
        entry(QStringLiteral("Foo"), QStringLiteral("foo-hint"), QStringLiteral("legal"), false),
        entry(QStringLiteral("Bar"))};
    QCOMPARE(dictionary.entries(), expected);
    // The imported entry keeps the creation time from the text rather than getting the import
    // time.
    QCOMPARE(dictionary.entries().at(1).createdAt, localTime(8)); // kept from the text
    QCOMPARE(DictionaryJson::decode(storedText()), expected);
    QVERIFY(log.contains(QStringLiteral("Imported 2 dictionary entries"), LogLevel::info));
}

// A list the size users import from a glossary: each term checked once
// against what is there (it took minutes, the whole program waiting, when each
// was searched for in the list), and the text read while the event loop runs.
void TestUserDictionary::importOfAHundredThousandTerms()
{
    UserDictionary dictionary(openStore());
    QList<DictionaryEntry> first;
    for (int i = 0; i < 50000; ++i)
        first.append(entry(QStringLiteral("term%1").arg(i)));
    const QString firstText = DictionaryJson::encode(first, true);
    int turns = 0; // of the event loop while the import runs
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&] { ++turns; });
    // A zero-interval timer fires on each event loop turn, so turns counts how often the import
    // lets the loop run.
    ticking.start(0);
    QCOMPARE(awaitTask(dictionary.importFromJson(firstText)), 50000);
    ticking.stop();
    QVERIFY2(turns > 0, "the import held the event loop for its whole length");

    // Half of them already there in other letter cases, and each new one twice.
    QList<DictionaryEntry> second;
    // This gives 50000 entries for i from 25000 to 74999, plus a second spelling for each of the
    // 25000 with i of 50000 or more: 75000 in all.
    for (int i = 25000; i < 75000; ++i) {
        second.append(entry(QStringLiteral("TERM%1").arg(i)));
        if (i >= 50000)
            second.append(entry(QStringLiteral("Term%1").arg(i)));
    }
    QCOMPARE(second.size(), 75000);
    // Terms 25000 to 49999 already exist in another case, and each new term's second spelling
    // repeats the first. So 25000 are added, making 75000.
    QCOMPARE(awaitTask(dictionary.importFromJson(DictionaryJson::encode(second, true))), 25000);
    QCOMPARE(dictionary.entries().size(), 75000);
    // New terms follow the old ones, and the first spelling in the text, TERM, is the one kept.
    QCOMPARE(dictionary.entries().at(49999).term, QStringLiteral("term49999"));
    QCOMPARE(dictionary.entries().at(50000).term, QStringLiteral("TERM50000"));
    QCOMPARE(DictionaryJson::decode(storedText()).size(), 75000);
}

void TestUserDictionary::importOfBadTextChangesNothing_data()
{
    QTest::addColumn<QString>("text");
    const QString good = QStringLiteral(R"({"term":"New","createdAt":"2024-01-15T10:30:00.000"})");
    // An import reads the whole text or nothing: one bad element anywhere, even late, rejects all
    // of it. load(), by contrast, skips bad elements.
    QTest::newRow("not JSON") << "Kubernetes, Docker";
    QTest::newRow("empty") << "";
    QTest::newRow("an object") << good;
    QTest::newRow("an element that is no object") << "[" + good + R"(,"Docker"])";
    QTest::newRow("second element without createdAt") << "[" + good + R"(,{"term":"Other"}])";
    QTest::newRow("wrong type late") << "[" + good +
                                            R"(,{"term":"Other","isEnabled":1,"createdAt":"2024-01-15"}])";
}

void TestUserDictionary::importOfBadTextChangesNothing()
{
    QFETCH(QString, text);
    LogCapture log;
    UserDictionary dictionary(openStore());
    awaitTask(dictionary.addTerm(QStringLiteral("Docker")));
    const QString stored = storedText();

    // A rejected import returns 0 and logs an error, leaving memory and storage as they were.
    QCOMPARE(awaitTask(dictionary.importFromJson(text)), 0);

    QCOMPARE(terms(dictionary.entries()), QStringList({"Docker"}));
    QCOMPARE(storedText(), stored);
    QVERIFY(log.contains(QStringLiteral("Failed to import dictionary"), LogLevel::error));
    QVERIFY(!log.contains(QStringLiteral("Imported ")));
}

void TestUserDictionary::exportThenImport()
{
    UserDictionary source(openStore());
    awaitTask(source.addTerm(QStringLiteral("Kubernetes")));
    awaitTask(source.addTerm(QStringLiteral("JSON"), QStringLiteral("software"), QStringLiteral("jay-son")));
    awaitTask(source.toggleEntry(QStringLiteral("Kubernetes")));
    // The export includes the disabled state and the creation times.
    const QString exported = source.exportToJson();

    // Importing into the dictionary that made the export adds nothing, since every term is already
    // there.
    QCOMPARE(awaitTask(source.importFromJson(exported)), 0);

    // A separate ini file means the target starts with nothing stored.
    auto otherStore =
        std::make_shared<QSettings>(m_dir->filePath(QStringLiteral("other.ini")), QSettings::IniFormat);
    UserDictionary target(otherStore);
    QCOMPARE(awaitTask(target.importFromJson(exported)), 2);
    QCOMPARE(target.entries(), source.entries());
    // Creation times are compared separately because entry equality ignores them.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(target.entries().at(i).createdAt, source.entries().at(i).createdAt);
}

void TestUserDictionary::promptForDomain()
{
    // Docker has no domain, HIPAA is medical, Figma is disabled, Kubernetes has an empty hint, and
    // JSON has a hint.
    store(DictionaryJson::encode(
        {entry(QStringLiteral("Docker")),
         entry(QStringLiteral("HIPAA"), std::nullopt, QStringLiteral("medical")),
         entry(QStringLiteral("Figma"), std::nullopt, std::nullopt, false),
         entry(QStringLiteral("Kubernetes"), QString(), QStringLiteral("software")),
         entry(QStringLiteral("JSON"), QStringLiteral("jay-son"), QStringLiteral("software"))},
        false));
    UserDictionary dictionary(openStore());
    awaitTask(dictionary.load());

    // The prompt holds enabled entries without a domain plus those of the requested domain, in
    // list order, joined by ", ".
    QCOMPARE(dictionary.buildPromptForDomain(QStringLiteral("medical")), QStringLiteral("Docker, HIPAA"));
    // A non-empty hint follows its term as its own item. Kubernetes's empty hint adds nothing.
    QCOMPARE(dictionary.buildPromptForDomain(QStringLiteral("software")),
             QStringLiteral("Docker, Kubernetes, JSON, jay-son"));
    QCOMPARE(dictionary.buildPromptForDomain(QStringLiteral("general")), QStringLiteral("Docker"));
    // Domain matching is case-sensitive, so "Medical" finds only the entries without a domain.
    QCOMPARE(dictionary.buildPromptForDomain(QStringLiteral("Medical")), QStringLiteral("Docker"));
    QCOMPARE(terms(dictionary.getEntriesForDomain(QStringLiteral("medical"))),
             QStringList({"Docker", "HIPAA"}));

    awaitTask(dictionary.toggleEntry(QStringLiteral("docker")));
    // With Docker disabled and no legal entries, the prompt is an empty string.
    QCOMPARE(dictionary.buildPromptForDomain(QStringLiteral("legal")), QString());
}

void TestUserDictionary::notifierPublishesEveryChange()
{
    store(DictionaryJson::encode({entry(QStringLiteral("Docker"))}, false));
    // The registry's preferences entry is replaced with a store on the test's ini file.
    Registry registry({overrideWithValue(sharedPreferencesProvider, openStore())});
    QList<QStringList> published;
    // Each published value is recorded as its term list.
    const ListenerHandle listening = registry.listen<QList<DictionaryEntry>>(
        dictionaryNotifierProvider,
        [&published](const auto &, const QList<DictionaryEntry> &entries) {
            published.append(terms(entries));
        },
        true);
    // QTRY is needed because the first load finishes asynchronously.
    QTRY_COMPARE(terms(registry.read(dictionaryNotifierProvider)), QStringList({"Docker"}));
    auto notifier = registry.read(dictionaryNotifierProvider.notifier);
    // By the time the list shows Docker, the dictionary in userDictionaryProvider reports loaded.
    QCOMPARE(registry.read(userDictionaryProvider)->isLoaded(), true);

    awaitTask(
        notifier->addTerm(QStringLiteral("JSON"), QStringLiteral("software"), QStringLiteral("jay-son")));
    // Each change made through the notifier shows in the registry's value as soon as its task
    // finishes.
    QCOMPARE(terms(registry.read(dictionaryNotifierProvider)), QStringList({"Docker", "JSON"}));
    awaitTask(notifier->toggleEntry(QStringLiteral("docker")));
    QCOMPARE(registry.read(dictionaryNotifierProvider).first().isEnabled, false);
    QCOMPARE(notifier->buildPromptForDomain(QStringLiteral("software")), QStringLiteral("JSON, jay-son"));
    // The export is taken with Docker disabled and JSON present, for the import at the end.
    const QString exported = notifier->exportToJson();
    awaitTask(notifier->removeEntry(QStringLiteral("JSON")));
    QCOMPARE(terms(registry.read(dictionaryNotifierProvider)), QStringList({"Docker"}));
    awaitTask(notifier->clear());
    QVERIFY(registry.read(dictionaryNotifierProvider).isEmpty());
    // After clear(), the import adds both terms back.
    QCOMPARE(awaitTask(notifier->importFromJson(exported)), 2);
    QCOMPARE(terms(registry.read(dictionaryNotifierProvider)), QStringList({"Docker", "JSON"}));
    QCOMPARE(published.last(), QStringList({"Docker", "JSON"}));
    // The cleared state was published too, not only the final one.
    QVERIFY(published.contains(QStringList()));
}

void TestUserDictionary::reloadSeesTheOtherWindowsWrites()
{
    Registry mainWindow({overrideWithValue(sharedPreferencesProvider, openStore())});
    // Reading the notifier starts the main window's single load from its own store object.
    auto reader = mainWindow.read(dictionaryNotifierProvider.notifier);
    QTRY_VERIFY(mainWindow.read(userDictionaryProvider)->isLoaded());

    // The settings window writes through its own store object.
    UserDictionary settingsWindow(openStore());
    // The settings window writes through its own QSettings object on the same file.
    awaitTask(settingsWindow.addTerm(QStringLiteral("Kubernetes")));
    QVERIFY(mainWindow.read(dictionaryNotifierProvider).isEmpty()); // loaded once, not again by itself

    // reload() reads the stored list again and picks up the other writer's term.
    awaitTask(reader->reload());

    QCOMPARE(terms(mainWindow.read(dictionaryNotifierProvider)), QStringList({"Kubernetes"}));
    // The reloaded term also feeds the prompt.
    QCOMPARE(reader->buildPromptForDomain(QStringLiteral("general")), QStringLiteral("Kubernetes"));
}

QTEST_GUILESS_MAIN(TestUserDictionary)
#include "tst_user_dictionary.moc"
