// The Domain page's model over a real preferences file, with the main
// window's real inter-window handler on a messenger of its own: the domain
// cards, every dictionary operation, imports that must lose nothing, and an
// export and import through a real file.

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
#include "support/await_task.h"
#include "support/log_capture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The settings window's side (registry, page model) and the main window's
// handler, joined by their own messenger.
struct Windows {
    QTemporaryDir folder;
    std::shared_ptr<QSettings> preferences;
    ChannelMessenger messenger;
    int settingsChanged = 0;
    std::unique_ptr<InterWindowHandler> mainWindow;
    std::unique_ptr<Registry> registry;
    std::unique_ptr<DomainPageViewModel> page;

    Windows()
    {
        preferences =
            std::make_shared<QSettings>(folder.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
        InterWindowHandler::Actions actions;
        actions.reloadSettings = [this]() -> QCoro::Task<> {
            ++settingsChanged;
            co_return;
        };
        mainWindow = std::make_unique<InterWindowHandler>(std::move(actions));
        mainWindow->install(messenger);
        start();
    }
    void start()
    {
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
    int choiceOf(const QString &name) const { return int(page->domainChoices().indexOf(name)); }
};

QString writeFile(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes)
{
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return file.fileName();
}

} // namespace

class TestDomainPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { DomainInitializer::registerBuiltInDomains(); }
    void domainCardsFollowTheSetting();
    void dictionaryOperationsAreStoredAndAnnounced();
    void editKeepsPlaceStateAndRefusesATakenTerm();
    void malformedImportLosesNothing_data();
    void malformedImportLosesNothing();
    void unreadableImportFileLosesNothing();
    void exportAndImportRoundTripThroughAFile();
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
    QCOMPARE(w.page->domainChoices(),
             (QStringList{"All Domains", "Software Engineering", "Medical / Healthcare", "Legal",
                          "Manufacturing", "Engineering"}));

    QSignalSpy cardsChanged(w.page.get(), &DomainPageViewModel::domainsChanged);
    w.page->activateDomain(QStringLiteral("medical"));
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
            QCOMPARE(card.value(QStringLiteral("terms")).toStringList(), medical->commonTerms().mid(0, 8));
            QCOMPARE(card.value(QStringLiteral("moreTerms")).toInt(), int(medical->commonTerms().size()) - 8);
            QCOMPARE(card.value(QStringLiteral("enhanced")).toBool(), true);
        }
    }

    // The active card does nothing; an unknown id neither.
    w.page->activateDomain(QStringLiteral("medical"));
    w.page->activateDomain(QStringLiteral("Medical"));
    QTest::qWait(100);
    QCOMPARE(w.settingsChanged, 1);
}

void TestDomainPage::dictionaryOperationsAreStoredAndAnnounced()
{
    Windows w;
    QCOMPARE(w.page->countText(), QStringLiteral("0 terms"));
    QSignalSpy added(w.page.get(), &DomainPageViewModel::termAdded);

    w.page->addTerm(QStringLiteral("   "), QStringLiteral("hint")); // nothing to add
    w.page->addTerm(QStringLiteral("  Kubernetes "), QStringLiteral("  "));
    QTRY_COMPARE(added.count(), 1);
    QCOMPARE(w.terms(), QStringList{"Kubernetes"});
    QCOMPARE(w.page->countText(), QStringLiteral("1 term"));
    QCOMPARE(w.row(0).value(QStringLiteral("phoneticHint")).toString(), QString());
    QVERIFY(w.stored().contains(QStringLiteral("\"term\":\"Kubernetes\",\"phoneticHint\":null")));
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
    w.page->addTerm(QStringLiteral("kubernetes"), QString());
    QTRY_COMPARE(notices.count(), 1);
    QCOMPARE(w.terms().size(), 3);

    w.page->toggleEntry(QStringLiteral("hipaa"));
    w.settle();
    QCOMPARE(w.row(1).value(QStringLiteral("enabled")).toBool(), false);
    QVERIFY(w.stored().contains(QStringLiteral("\"term\":\"HIPAA\",\"phoneticHint\":\"hip-uh\",\"domainId\":"
                                               "\"medical\",\"isEnabled\":false")));

    w.page->removeEntry(QStringLiteral("KUBERNETES"));
    w.settle();
    QCOMPARE(w.terms(), (QStringList{"HIPAA", "EKG"}));
    QVERIFY(!w.stored().contains(QStringLiteral("Kubernetes")));

    const int before = w.settingsChanged;
    w.page->clearAll();
    w.settle();
    QCOMPARE(w.terms(), QStringList());
    QCOMPARE(w.stored(), QStringLiteral("[]"));
    QTRY_COMPARE(w.settingsChanged, before + 1);

    // A fresh settings window reads what was stored.
    w.page->addTerm(QStringLiteral("Grafana"), QString());
    w.settle();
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
    const QString created = storedBefore.section(QStringLiteral("\"createdAt\":\""), 2, 2).left(23);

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
    w.page->editEntry(QStringLiteral("Beta Max"), QStringLiteral("gamma"), QString(), 0);
    QTRY_COMPARE(notices.count(), 1);
    QCOMPARE(notices.first().at(1).toBool(), true);
    QCOMPARE(w.terms(), (QStringList{"Alpha", "Beta Max", "Gamma"}));
    QCOMPARE(w.stored(), storedAfterEdit);
}

void TestDomainPage::malformedImportLosesNothing_data()
{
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
    const QString file = w.folder.filePath(QStringLiteral("my dictionary.json"));
    w.page->exportToFile(QUrl::fromLocalFile(file));
    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.first().at(1).toBool(), false);
    QCOMPARE(notices.first().at(0).toString(), QStringLiteral("Exported 3 terms to my dictionary.json"));
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray exported = written.readAll();
    QCOMPARE(QString::fromUtf8(exported), w.page->exportText());
    QVERIFY(exported.contains("\n  {\n    \"term\": \"Kubernetes\""));

    // Into the same dictionary: nothing new.
    QSignalSpy finished(w.page.get(), &DomainPageViewModel::importFinished);
    w.page->importFile(QUrl::fromLocalFile(file));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.last().at(1).toString(), QStringLiteral("Imported 0 terms"));

    // Into an emptied one: every entry as it was, creation times included.
    w.page->clearAll();
    w.settle();
    QCOMPARE(w.page->entryCount(), 0);
    w.page->importFile(QUrl::fromLocalFile(file));
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(finished.last().at(0).toBool(), true);
    QCOMPARE(finished.last().at(1).toString(), QStringLiteral("Imported 3 terms"));
    QCOMPARE(w.page->entries(), original);
    QCOMPARE(w.stored(), storedOriginal);

    // A folder that cannot be written: said, as an error.
    w.page->exportToFile(QUrl::fromLocalFile(w.folder.filePath(QStringLiteral("no/such/folder/d.json"))));
    QCOMPARE(notices.count(), 2);
    QCOMPARE(notices.last().at(1).toBool(), true);
    QVERIFY(notices.last().at(0).toString().startsWith(QStringLiteral("Export failed: ")));
}

void TestDomainPage::importAcceptsTheExampleWithoutCreationTime()
{
    Windows w;
    QSignalSpy finished(w.page.get(), &DomainPageViewModel::importFinished);
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    w.page->importText(QStringLiteral("[{\"term\": \"Example\", \"phoneticHint\": \"ex-am-ple\"},"
                                      " {\"term\": \"EXAMPLE\"}]"));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(1).toString(), QStringLiteral("Imported 1 terms"));
    QCOMPARE(w.terms(), QStringList{"Example"});
    const auto entries = w.registry->read(dictionaryNotifierProvider);
    QVERIFY(entries.first().createdAt >= before);
    QTRY_COMPARE(w.settingsChanged, 1);
}

void TestDomainPage::lostMessageIsOnlyLogged()
{
    Windows w;
    w.mainWindow.reset(); // nobody answers on the channel any more
    LogCapture log;
    w.page->addTerm(QStringLiteral("Stored"), QString());
    w.settle();
    QVERIFY(log.contains(QStringLiteral("Failed to notify main window of dictionary change: "),
                         LogLevel::warning));
    QCOMPARE(w.terms(), QStringList{"Stored"});
    QVERIFY(w.stored().contains(QStringLiteral("Stored")));

    w.page->activateDomain(QStringLiteral("legal"));
    w.settle();
    QVERIFY(log.contains(QStringLiteral("Failed to notify main window of transcription settings change: "),
                         LogLevel::warning));
}

QTEST_MAIN(TestDomainPage)
#include "tst_domain_page.moc"
