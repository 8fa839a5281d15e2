// The Domain page's model over a real preferences file, with the main
// window's real inter-window handler on a messenger of its own: the domain
// cards, every dictionary operation, imports that must lose nothing, and an
// export and import through a real file: where "Save to File…" writes, what
// it asks before replacing a file, and how it says a write failed.

#include "app/inter_window_channel.h"
#include "core/whisper/dictionary/dictionary_providers.h"
#include "core/whisper/domain/domain_initializer.h"
#include "core/whisper/domain/domain_registry.h"
#include "features/settings/controllers/domain_page_view_model.h"
#include "features/settings/providers/settings_providers.h"
#include "features/settings/services/settings_service.h"
#include "platform/macos/inter_window_notifier_macos.h"
#include "shared/providers/app_providers.h"
#include "shared/providers/window_providers.h"
#include "shared/utils/app_exception.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/small_disk.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The settings window's side (registry, page model) and the main window's
// handler, joined by their own messenger.
struct Windows {
    // Declared first, so it exists before preferences is opened on its path and outlives
    // everything below it.
    QTemporaryDir folder;
    std::shared_ptr<QSettings> preferences;
    // Declared before mainWindow, registry and page. Members are destroyed in reverse order, so
    // the messenger outlives every user of it.
    ChannelMessenger messenger;
    // Counts reloadSettings calls the main window's handler received, one per notification that
    // got through.
    int settingsChanged = 0;
    std::unique_ptr<InterWindowHandler> mainWindow;
    std::unique_ptr<Registry> registry;
    // Declared after registry, so it is destroyed first; it was built over that registry.
    std::unique_ptr<DomainPageViewModel> page;

    Windows()
    {
        preferences =
            std::make_shared<QSettings>(folder.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
        InterWindowHandler::Actions actions;
        // The action counts the call and finishes at once, so a notification completes without
        // real reloading.
        actions.reloadSettings = [this]() -> QCoro::Task<> {
            ++settingsChanged;
            co_return;
        };
        mainWindow = std::make_unique<InterWindowHandler>(std::move(actions));
        mainWindow->install(messenger);
        // The main window's handler is installed before start builds the settings side, so the
        // first notification already has a receiver.
        start();
    }
    // Builds or rebuilds the settings window over the same file and messenger, then waits until
    // the dictionary has loaded and the page is idle. Calling it again acts like opening a fresh
    // settings window.
    void start()
    {
        // The old page goes before its registry is replaced, because it was built over it.
        page.reset();
        registry = std::make_unique<Registry>(std::vector<Override>{
            overrideWithValue(sharedPreferencesProvider, preferences),
            overrideWithValue<std::shared_ptr<InterWindowNotifier>>(
                interWindowNotifierProvider, std::make_shared<InterWindowNotifierMacOS>(messenger))});
        page = std::make_unique<DomainPageViewModel>(*registry);
        QTRY_VERIFY(registry->read(userDictionaryProvider)->isLoaded());
        QTRY_VERIFY(!page->busy());
    }
    // The stored list as a fresh reader of the file sees it.
    QString stored() const
    {
        QSettings fresh(folder.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
        // The dictionary as stored JSON text, or an empty string when the key is absent.
        return fresh.value(QLatin1String(UserDictionary::preferencesKey)).toString();
    }
    QStringList terms() const
    {
        QStringList list;
        for (const QVariant &row : page->entries())
            list.append(row.toMap().value(QStringLiteral("term")).toString());
        return list;
    }
    QVariantMap row(int index) const { return page->entries().at(index).toMap(); }
    void settle() { QTRY_VERIFY(!page->busy()); }
    // Index of a name in the page's choices, or -1 when the name is not offered.
    int choiceOf(const QString &name) const { return int(page->domainChoices().indexOf(name)); }
};

// Returns the written file's path, or an empty string when it cannot be opened or fully written.
// Callers check for empty before using it.
QString writeFile(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes)
{
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return file.fileName();
}

// Placeholder bytes on failure make a later comparison fail visibly.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

class TestDomainPage : public QObject {
    Q_OBJECT

public:
    // Before the application and its threads: the read-only folder's mount
    // namespace.
    static void initMain() { SmallDisk::isolateMounts(); }

private slots:
    // Registered once before every test, so the registry offers the six built-in domains the cards
    // expect.
    void initTestCase() { DomainInitializer::registerBuiltInDomains(); }
    void domainCardsFollowTheSetting();
    void dictionaryOperationsAreStoredAndAnnounced();
    void editKeepsPlaceStateAndRefusesATakenTerm();
    void malformedImportLosesNothing_data();
    void malformedImportLosesNothing();
    void unreadableImportFileLosesNothing();
    void exportAndImportRoundTripThroughAFile();
    void exportTargetOfATypedName_data();
    void exportTargetOfATypedName();
    void exportStartsInDocumentsWhenThere();
    void exportAsksBeforeReplacingAFile();
    void exportFailureIsShownWithItsCause_data();
    void exportFailureIsShownWithItsCause();
    void importAcceptsTheExampleWithoutCreationTime();
    void lostMessageIsOnlyLogged();
};

void TestDomainPage::domainCardsFollowTheSetting()
{
    Windows w;
    QStringList ids;
    for (const QVariant &card : w.page->domains())
        ids.append(card.toMap().value(QStringLiteral("domainId")).toString());
    QCOMPARE(ids, (QStringList{"general", "software", "medical", "legal", "manufacturing", "engineering"}));
    QCOMPARE(w.page->activeDomainId(), w.registry->read(settingsNotifierProvider).selectedDomain);
    // "All Domains" sits at index 0, ahead of each domain's display name. Later tests pass 0 to
    // mean no particular domain.
    QCOMPARE(w.page->domainChoices(),
             (QStringList{"All Domains", "Software Engineering", "Medical / Healthcare", "Legal",
                          "Manufacturing", "Engineering"}));

    QSignalSpy cardsChanged(w.page.get(), &DomainPageViewModel::domainsChanged);
    w.page->activateDomain(QStringLiteral("medical"));
    // Activating a domain sends exactly one settings notification to the main window.
    QTRY_COMPARE(w.settingsChanged, 1);
    QCOMPARE(w.page->activeDomainId(), QStringLiteral("medical"));
    QVERIFY(cardsChanged.count() >= 1);
    // Stored: a new reader of the file sees it.
    SettingsService reader(std::make_shared<QSettings>(w.preferences->fileName(), QSettings::IniFormat));
    QCOMPARE(awaitTask(reader.loadSettings()).selectedDomain, QStringLiteral("medical"));

    const auto medical = DomainRegistry::getProvider(QStringLiteral("medical"));
    for (const QVariant &value : w.page->domains()) {
        const QVariantMap card = value.toMap();
        const bool isMedical = card.value(QStringLiteral("domainId")) == QStringLiteral("medical");
        QCOMPARE(card.value(QStringLiteral("active")).toBool(), isMedical);
        if (isMedical) {
            // A card shows the first 8 common terms and counts the rest in moreTerms: 20 terms
            // would show 8 and report 12 more.
            QCOMPARE(card.value(QStringLiteral("terms")).toStringList(), medical->commonTerms().mid(0, 8));
            QCOMPARE(card.value(QStringLiteral("moreTerms")).toInt(), int(medical->commonTerms().size()) - 8);
            QCOMPARE(card.value(QStringLiteral("enhanced")).toBool(), true);
        }
    }

    // The active card does nothing; an unknown id neither.
    w.page->activateDomain(QStringLiteral("medical"));
    // Domain ids match case-sensitively, so "Medical" is unknown and ignored.
    w.page->activateDomain(QStringLiteral("Medical"));
    // Gives any stray notification time to arrive before asserting the count is still 1.
    QTest::qWait(100);
    QCOMPARE(w.settingsChanged, 1);
}

void TestDomainPage::dictionaryOperationsAreStoredAndAnnounced()
{
    Windows w;
    QCOMPARE(w.page->countText(), QStringLiteral("0 terms"));
    QSignalSpy added(w.page.get(), &DomainPageViewModel::termAdded);

    // A whitespace-only term adds nothing and emits no termAdded.
    w.page->addTerm(QStringLiteral("   "), QStringLiteral("hint")); // nothing to add
    // Term and hint are trimmed. A hint that trims to nothing is stored as null, as the stored
    // text below shows.
    w.page->addTerm(QStringLiteral("  Kubernetes "), QStringLiteral("  "));
    QTRY_COMPARE(added.count(), 1);
    QCOMPARE(w.terms(), QStringList{"Kubernetes"});
    QCOMPARE(w.page->countText(), QStringLiteral("1 term"));
    QCOMPARE(w.row(0).value(QStringLiteral("phoneticHint")).toString(), QString());
    QVERIFY(w.stored().contains(QStringLiteral("\"term\":\"Kubernetes\",\"phoneticHint\":null")));
    // Each successful add sends one notification, QTRY because it travels over the messenger.
    QTRY_COMPARE(w.settingsChanged, 1);

    // The domain choice sticks across additions.
    w.page->setDomainChoice(w.choiceOf(QStringLiteral("Medical / Healthcare")));
    w.page->addTerm(QStringLiteral("HIPAA"), QStringLiteral("hip-uh"));
    w.page->addTerm(QStringLiteral("EKG"), QString());
    QTRY_COMPARE(added.count(), 3);
    QCOMPARE(w.page->domainChoice(), w.choiceOf(QStringLiteral("Medical / Healthcare")));
    QCOMPARE(w.terms(), (QStringList{"Kubernetes", "HIPAA", "EKG"}));
    QCOMPARE(w.row(1).value(QStringLiteral("domainId")).toString(), QStringLiteral("medical"));
    QCOMPARE(w.row(1).value(QStringLiteral("phoneticHint")).toString(), QStringLiteral("hip-uh"));
    QCOMPARE(w.page->countText(), QStringLiteral("3 terms"));
    QTRY_COMPARE(w.settingsChanged, 3);

    // A term already there, in another letter case: said, not added.
    QSignalSpy notices(w.page.get(), &DomainPageViewModel::notice);
    // Duplicate detection ignores letter case: a notice is emitted and the list keeps 3 entries.
    w.page->addTerm(QStringLiteral("kubernetes"), QString());
    QTRY_COMPARE(notices.count(), 1);
    QCOMPARE(w.terms().size(), 3);

    // Toggle and remove find their entry by term, ignoring letter case.
    w.page->toggleEntry(QStringLiteral("hipaa"));
    w.settle();
    QCOMPARE(w.row(1).value(QStringLiteral("enabled")).toBool(), false);
    // The stored JSON keeps this field order, and a disabled entry carries isEnabled false.
    QVERIFY(w.stored().contains(QStringLiteral("\"term\":\"HIPAA\",\"phoneticHint\":\"hip-uh\",\"domainId\":"
                                               "\"medical\",\"isEnabled\":false")));

    w.page->removeEntry(QStringLiteral("KUBERNETES"));
    w.settle();
    QCOMPARE(w.terms(), (QStringList{"HIPAA", "EKG"}));
    QVERIFY(!w.stored().contains(QStringLiteral("Kubernetes")));

    const int before = w.settingsChanged;
    // Clearing two entries sends a single notification, not one per entry.
    w.page->clearAll();
    w.settle();
    QCOMPARE(w.terms(), QStringList());
    // An emptied dictionary is stored as an empty JSON array, not removed.
    QCOMPARE(w.stored(), QStringLiteral("[]"));
    QTRY_COMPARE(w.settingsChanged, before + 1);

    // A fresh settings window reads what was stored.
    w.page->addTerm(QStringLiteral("Grafana"), QString());
    w.settle();
    // A new registry and page over the same file must read back what was stored.
    w.start();
    QCOMPARE(w.terms(), QStringList{"Grafana"});
}

void TestDomainPage::editKeepsPlaceStateAndRefusesATakenTerm()
{
    Windows w;
    for (const char *term : {"Alpha", "Beta", "Gamma"})
        w.page->addTerm(QLatin1String(term), QString());
    w.settle();
    w.page->toggleEntry(QStringLiteral("Beta"));
    w.settle();
    const QString storedBefore = w.stored();
    // section splits on the createdAt key and field 2 is the text after its second occurrence, the
    // Beta entry. left(23) keeps a yyyy-MM-ddTHH:mm:ss.zzz timestamp. The edit must keep it.
    const QString created = storedBefore.section(QStringLiteral("\"createdAt\":\""), 2, 2).left(23);

    // The new term is trimmed. Position and disabled state are kept, while hint and domain (from
    // the choice index) are replaced.
    w.page->editEntry(QStringLiteral("beta"), QStringLiteral(" Beta Max "), QStringLiteral("bay-ta"),
                      w.choiceOf(QStringLiteral("Legal")));
    w.settle();
    QCOMPARE(w.terms(), (QStringList{"Alpha", "Beta Max", "Gamma"}));
    QCOMPARE(w.row(1).value(QStringLiteral("enabled")).toBool(), false);
    QCOMPARE(w.row(1).value(QStringLiteral("domainId")).toString(), QStringLiteral("legal"));
    QCOMPARE(w.row(1).value(QStringLiteral("phoneticHint")).toString(), QStringLiteral("bay-ta"));
    QVERIFY2(w.stored().contains(QStringLiteral("\"term\":\"Beta Max\"")) && w.stored().contains(created),
             qPrintable(w.stored()));

    QSignalSpy notices(w.page.get(), &DomainPageViewModel::notice);
    const QString storedAfterEdit = w.stored();
    // Renaming to a term already present, in any letter case, is refused with a notice and nothing
    // is stored.
    w.page->editEntry(QStringLiteral("Beta Max"), QStringLiteral("gamma"), QString(), 0);
    QTRY_COMPARE(notices.count(), 1);
    // The notice's second argument is true for this refusal. The export's success notice below
    // carries false.
    QCOMPARE(notices.first().at(1).toBool(), true);
    QCOMPARE(w.terms(), (QStringList{"Alpha", "Beta Max", "Gamma"}));
    QCOMPARE(w.stored(), storedAfterEdit);
}

void TestDomainPage::malformedImportLosesNothing_data()
{
    // Each row gives file content and a fragment the failure message must contain. The whole
    // import is rejected even when earlier entries were valid, and later bad entries are named by
    // 1-based position.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    QTest::newRow("not JSON") << QByteArray("[{\"term\": \"A\",") << QStringLiteral("not JSON");
    QTest::newRow("not an array") << QByteArray("{\"term\": \"A\"}") << QStringLiteral("not a JSON array");
    QTest::newRow("second entry's term a number")
        << QByteArray("[{\"term\":\"Fresh\",\"createdAt\":\"2024-01-15T10:30:00.000\"},{\"term\":5}]")
        << QStringLiteral("Entry 2");
    QTest::newRow("a date that is none")
        << QByteArray("[{\"term\":\"Fresh\",\"createdAt\":\"yesterday\"}]") << QStringLiteral("createdAt");
    QTest::newRow("an element that is no object") << QByteArray("[\"Fresh\"]") << QStringLiteral("Entry 1");
    // The explicit length 10 keeps the embedded zero bytes. Without it, the QByteArray would stop
    // at the first one.
    QTest::newRow("binary junk") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << QStringLiteral("not JSON");
}

void TestDomainPage::malformedImportLosesNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    Windows w;
    w.page->addTerm(QStringLiteral("Keep"), QStringLiteral("keep"));
    w.page->addTerm(QStringLiteral("Also"), QString());
    w.settle();
    const QString storedBefore = w.stored();
    const QVariantList rowsBefore = w.page->entries();
    // Two adds give the baseline of two notifications.
    QTRY_COMPARE(w.settingsChanged, 2);

    const QString file = writeFile(w.folder, QStringLiteral("broken.json"), content);
    QVERIFY(!file.isEmpty());
    QSignalSpy finished(w.page.get(), &DomainPageViewModel::importFinished);
    w.page->importFile(QUrl::fromLocalFile(file));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).toBool(), false);
    const QString message = finished.first().at(1).toString();
    QVERIFY2(message.startsWith(QStringLiteral("Import failed: ")) && message.contains(error),
             qPrintable(message));

    // A failed import leaves rows, stored text and the notification count untouched.
    QCOMPARE(w.page->entries(), rowsBefore);
    QCOMPARE(w.stored(), storedBefore);
    QTest::qWait(100);
    QCOMPARE(w.settingsChanged, 2); // nothing changed, nothing announced
    // Nor does the next save bring anything of the import along.
    w.page->addTerm(QStringLiteral("Later"), QString());
    w.settle();
    QCOMPARE(w.terms(), (QStringList{"Keep", "Also", "Later"}));
    QVERIFY(!w.stored().contains(QStringLiteral("Fresh")));
}

void TestDomainPage::unreadableImportFileLosesNothing()
{
    Windows w;
    w.page->addTerm(QStringLiteral("Keep"), QString());
    w.settle();
    const QString storedBefore = w.stored();
    QSignalSpy finished(w.page.get(), &DomainPageViewModel::importFinished);

    w.page->importFile(QUrl::fromLocalFile(w.folder.filePath(QStringLiteral("missing.json"))));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.last().at(0).toBool(), false);
    // A missing file fails with a message naming it, and nothing is changed.
    QVERIFY(finished.last().at(1).toString().contains(QStringLiteral("missing.json cannot be read")));

    // Too large to be a dictionary: refused unread.
    const QString large = writeFile(w.folder, QStringLiteral("large.json"),
                                    QByteArray(DomainPageViewModel::maxImportBytes + 1, ' '));
    QVERIFY(!large.isEmpty());
    w.page->importFile(QUrl::fromLocalFile(large));
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(finished.last().at(0).toBool(), false);
    QVERIFY(finished.last().at(1).toString().contains(QStringLiteral("larger than 4 MB")));
    QCOMPARE(w.terms(), QStringList{"Keep"});
    QCOMPARE(w.stored(), storedBefore);
}

void TestDomainPage::exportAndImportRoundTripThroughAFile()
{
    Windows w;
    w.page->addTerm(QStringLiteral("Kubernetes"), QString());
    // Kubernetes takes the initial choice and JSON takes Software. Figma follows the reset to
    // index 0 and is then disabled, so the round trip covers domains, hints and state.
    w.page->setDomainChoice(w.choiceOf(QStringLiteral("Software Engineering")));
    w.page->addTerm(QStringLiteral("JSON"), QStringLiteral("jay-son"));
    w.page->setDomainChoice(0);
    w.page->addTerm(QStringLiteral("Figma"), QString());
    w.settle();
    w.page->toggleEntry(QStringLiteral("Figma"));
    w.settle();
    const QVariantList original = w.page->entries();
    const QString storedOriginal = w.stored();

    QSignalSpy notices(w.page.get(), &DomainPageViewModel::notice);
    DictionaryFileExport *saving = w.page->fileExport();
    QSignalSpy saved(saving, &DictionaryFileExport::saved);
    // start resets the dialog. A name without an extension gets .json, so the file is "my
    // dictionary.json".
    saving->start();
    saving->chooseFolder(QUrl::fromLocalFile(w.folder.path()));
    saving->setFileName(QStringLiteral("my dictionary"));
    saving->save();
    const QString file = w.folder.filePath(QStringLiteral("my dictionary.json"));
    // save works synchronously: the file is written and saved emitted before it returns, so there
    // is no QTRY.
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.first().at(0).toString(), file);
    QCOMPARE(saving->error(), QString());
    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.first().at(1).toBool(), false);
    // The success notice counts the terms and names only the file, not its folder.
    QCOMPARE(notices.first().at(0).toString(), QStringLiteral("Exported 3 terms to my dictionary.json"));
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray exported = written.readAll();
    // The file holds exactly exportText, pretty-printed with two-space indentation.
    QCOMPARE(QString::fromUtf8(exported), w.page->exportText());
    QVERIFY(exported.contains("\n  {\n    \"term\": \"Kubernetes\""));

    // Into the same dictionary: nothing new.
    QSignalSpy finished(w.page.get(), &DomainPageViewModel::importFinished);
    w.page->importFile(QUrl::fromLocalFile(file));
    QTRY_COMPARE(finished.count(), 1);
    // Terms already present are skipped, so the import reports 0. The count is not put in the
    // singular, as "Imported 1 terms" shows later.
    QCOMPARE(finished.last().at(1).toString(), QStringLiteral("Imported 0 terms"));

    // Into an emptied one: every entry as it was, creation times included.
    w.page->clearAll();
    w.settle();
    QCOMPARE(w.page->entryCount(), 0);
    w.page->importFile(QUrl::fromLocalFile(file));
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(finished.last().at(0).toBool(), true);
    QCOMPARE(finished.last().at(1).toString(), QStringLiteral("Imported 3 terms"));
    // Entries and stored JSON come back identical: order, hints, domains, disabled state and
    // creation times.
    QCOMPARE(w.page->entries(), original);
    QCOMPARE(w.stored(), storedOriginal);
}

void TestDomainPage::exportTargetOfATypedName_data()
{
    // Columns are the typed name, the resulting file in the folder (empty when refused) and the
    // error text. Names are trimmed, ".json" is added only when there is no extension, and names
    // holding a path or naming the parent are refused, quoted as typed.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("file"); // in the folder; empty when refused
    QTest::addColumn<QString>("error");
    QTest::newRow("the offered name") << "dictionary.json"
                                      << "dictionary.json"
                                      << "";
    QTest::newRow("no extension: .json") << "  my terms "
                                         << "my terms.json"
                                         << "";
    QTest::newRow("another extension kept") << "terms.txt"
                                            << "terms.txt"
                                            << "";
    QTest::newRow("empty") << "   "
                           << ""
                           << "Please enter a file name";
    QTest::newRow("a path") << "../elsewhere.json"
                            << ""
                            << "\"../elsewhere.json\" is not a file name";
    QTest::newRow("the parent") << ".."
                                << ""
                                << "\"..\" is not a file name";
}

void TestDomainPage::exportTargetOfATypedName()
{
    QFETCH(QString, typed);
    QFETCH(QString, file);
    QFETCH(QString, error);
    QString refused;
    QString target;
    try {
        // targetPath is static and throws AppException on refusal, so target stays empty and
        // refused holds the message.
        target = DictionaryFileExport::targetPath(QStringLiteral("/home/someone/Documents"), typed);
    } catch (const AppException &e) {
        refused = e.message();
    }
    QCOMPARE(refused, error);
    QCOMPARE(target, file.isEmpty() ? QString() : QStringLiteral("/home/someone/Documents/") + file);

    // The dialog's Save is offered for any name with a letter in it; a
    // refused one is said there, and nothing is written.
    Windows w;
    DictionaryFileExport *saving = w.page->fileExport();
    saving->start();
    saving->chooseFolder(QUrl::fromLocalFile(w.folder.path()));
    saving->setFileName(typed);
    // canSave only asks for a non-blank name, so ".." can be pressed. The refusal then comes from
    // save through error().
    QCOMPARE(saving->canSave(), !typed.trimmed().isEmpty());
    QSignalSpy saved(saving, &DictionaryFileExport::saved);
    saving->save();
    QCOMPARE(saving->error(), error);
    // saved is emitted once on success and never on refusal.
    QCOMPARE(saved.count(), error.isEmpty() ? 1 : 0);
}

void TestDomainPage::exportStartsInDocumentsWhenThere()
{
    const QByteArray previousHome = qgetenv("HOME");
    QTemporaryDir home;
    // HOME points at an empty temporary folder, so the starting folder depends only on what the
    // test creates there.
    qputenv("HOME", QFile::encodeName(home.path()));
    Windows w;
    DictionaryFileExport *saving = w.page->fileExport();
    saving->start();
    // With no Documents folder, start uses the home folder, shown abbreviated as "~".
    QCOMPARE(saving->folder(), home.path());
    QCOMPARE(saving->folderText(), QStringLiteral("~"));
    QCOMPARE(saving->fileName(), QStringLiteral("dictionary.json"));

    QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Documents")));
    // start looks again each time: once Documents exists it becomes the starting folder.
    saving->start();
    QCOMPARE(saving->folder(), home.filePath(QStringLiteral("Documents")));
    QCOMPARE(saving->folderText(), QStringLiteral("~/Documents"));
    QCOMPARE(saving->folderUrl(), QUrl::fromLocalFile(home.filePath(QStringLiteral("Documents"))));

    // After a save the dialog opens where the last file went, with the
    // offered name again.
    saving->chooseFolder(QUrl::fromLocalFile(w.folder.path()));
    saving->setFileName(QStringLiteral("elsewhere.json"));
    saving->save();
    QVERIFY(QFileInfo::exists(w.folder.filePath(QStringLiteral("elsewhere.json"))));
    saving->start();
    // After a save, start reuses the last folder. Outside home it is shown as a full path, and the
    // name goes back to the default.
    QCOMPARE(saving->folder(), w.folder.path());
    QCOMPARE(saving->folderText(), w.folder.path());
    QCOMPARE(saving->fileName(), QStringLiteral("dictionary.json"));
    qputenv("HOME", previousHome);
}

void TestDomainPage::exportAsksBeforeReplacingAFile()
{
    Windows w;
    w.page->addTerm(QStringLiteral("Kubernetes"), QString());
    w.settle();
    const QString file = writeFile(w.folder, QStringLiteral("dictionary.json"), "older");
    QVERIFY(!file.isEmpty());
    DictionaryFileExport *saving = w.page->fileExport();
    QSignalSpy saved(saving, &DictionaryFileExport::saved);
    saving->start();
    saving->chooseFolder(QUrl::fromLocalFile(w.folder.path()));

    // Asked, and kept when the user says no.
    saving->save();
    QVERIFY(saving->confirmingReplace());
    QCOMPARE(saving->replaceQuestion(),
             QStringLiteral("\"dictionary.json\" already exists in %1. Replace it?").arg(w.folder.path()));
    QCOMPARE(readAll(file), QByteArray("older"));
    // keepExisting closes the question without touching the file or emitting saved.
    saving->keepExisting();
    QVERIFY(!saving->confirmingReplace());
    QCOMPARE(readAll(file), QByteArray("older"));
    QCOMPARE(saved.count(), 0);

    // A changed name is a new question.
    saving->save();
    QVERIFY(saving->confirmingReplace());
    // Changing the name drops the pending question, so a replace can never apply to a file the
    // user was not asked about.
    saving->setFileName(QStringLiteral("dictionary"));
    QVERIFY(!saving->confirmingReplace());

    saving->save();
    QVERIFY(saving->confirmingReplace());
    // replace writes the file and emits saved once.
    saving->replace();
    QVERIFY(!saving->confirmingReplace());
    QCOMPARE(saved.count(), 1);
    QCOMPARE(QString::fromUtf8(readAll(file)), w.page->exportText());
    QVERIFY(readAll(file).contains("\"term\": \"Kubernetes\""));
}

void TestDomainPage::exportFailureIsShownWithItsCause_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    // "%1" is filled in at run time with ReadOnlyFolder::refusal(), the text the system gives for
    // the refused write.
    QTest::newRow("a read-only folder") << "read-only"
                                        << "Could not save \"dictionary.json\": %1";
    QTest::newRow("a folder since removed")
        << "removed"
        << "Could not save \"dictionary.json\": No such file or directory";
    QTest::newRow("a folder of that name") << "folder"
                                           << "\"dictionary.json\" is a folder";
}

void TestDomainPage::exportFailureIsShownWithItsCause()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    Windows w;
    w.page->addTerm(QStringLiteral("Kubernetes"), QString());
    w.settle();
    const QString folder = w.folder.filePath(QStringLiteral("chosen"));
    QVERIFY(QDir().mkpath(folder));
    // An optional, so the read-only guard exists only for that row. The row is skipped where
    // isValid reports the folder could not be made read-only.
    std::optional<ReadOnlyFolder> readOnly;
    if (kind == QLatin1String("read-only")) {
        readOnly.emplace(folder);
        if (!readOnly->isValid())
            QSKIP("no way to make a folder read-only here");
        error = error.arg(ReadOnlyFolder::refusal());
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(folder).mkdir(QStringLiteral("dictionary.json")));
    }
    DictionaryFileExport *saving = w.page->fileExport();
    QSignalSpy saved(saving, &DictionaryFileExport::saved);
    QSignalSpy notices(w.page.get(), &DomainPageViewModel::notice);
    saving->start();
    saving->chooseFolder(QUrl::fromLocalFile(folder));
    // Removed after being chosen, so chooseFolder accepts it and the failure appears only at save.
    if (kind == QLatin1String("removed"))
        QVERIFY(QDir(folder).removeRecursively());

    saving->save();
    QCOMPARE(saving->error(), error);
    QCOMPARE(saved.count(), 0);
    // A failed save shows its cause in the dialog's error and sends no page notice.
    QCOMPARE(notices.count(), 0);
    // No file is left behind. In the folder row the path is a directory, so isFile is false there
    // too.
    QVERIFY(!QFileInfo(QDir(folder).filePath(QStringLiteral("dictionary.json"))).isFile());

    // Typing clears it; choosing a folder that works saves.
    saving->setFileName(QStringLiteral("other.json"));
    QCOMPARE(saving->error(), QString());
    saving->chooseFolder(QUrl::fromLocalFile(w.folder.path()));
    saving->save();
    QCOMPARE(saved.count(), 1);
    QVERIFY(QFileInfo::exists(w.folder.filePath(QStringLiteral("other.json"))));
}

void TestDomainPage::importAcceptsTheExampleWithoutCreationTime()
{
    Windows w;
    QSignalSpy finished(w.page.get(), &DomainPageViewModel::importFinished);
    // One second before the call, so the creation time given to an entry without one can be
    // compared with a margin.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // The second entry differs only in letter case, so it is dropped as a duplicate within the
    // same import, leaving 1 term.
    w.page->importText(QStringLiteral("[{\"term\": \"Example\", \"phoneticHint\": \"ex-am-ple\"},"
                                      " {\"term\": \"EXAMPLE\"}]"));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(1).toString(), QStringLiteral("Imported 1 terms"));
    QCOMPARE(w.terms(), QStringList{"Example"});
    const auto entries = w.registry->read(dictionaryNotifierProvider);
    QVERIFY(entries.first().createdAt >= before);
    // A successful import sends a single notification.
    QTRY_COMPARE(w.settingsChanged, 1);
}

void TestDomainPage::lostMessageIsOnlyLogged()
{
    Windows w;
    // With the handler gone, notifications get no answer. The failures must only be logged as
    // warnings while the changes are still stored.
    w.mainWindow.reset(); // nobody answers on the channel any more
    LogCapture log;
    w.page->addTerm(QStringLiteral("Stored"), QString());
    w.settle();
    QVERIFY(log.contains(QStringLiteral("Failed to notify main window of dictionary change: "),
                         LogLevel::warning));
    QCOMPARE(w.terms(), QStringList{"Stored"});
    QVERIFY(w.stored().contains(QStringLiteral("Stored")));

    // Activating a domain goes through the same notify path and logs its own warning on failure.
    w.page->activateDomain(QStringLiteral("legal"));
    w.settle();
    QVERIFY(log.contains(QStringLiteral("Failed to notify main window of transcription settings change: "),
                         LogLevel::warning));
}

QTEST_MAIN(TestDomainPage)
#include "tst_domain_page.moc"
