// Vocabulary domains: the registry, the built-in tables, the corrections, the
// composition of the recogniser's initial prompt and the domain suggestion
// asked of the native host.

#include "app/provider_initializer.h"
#include "core/whisper/domain/domain_corrections.h"
#include "core/whisper/domain/domain_initializer.h"
#include "core/whisper/domain/domain_registry.h"
#include "core/whisper/domain/initial_prompt_builder.h"
#include "core/whisper/domain/providers/software_domain_provider.h"
#include "platform/macos/domain_context_service_macos.h"
#include "support/await_task.h"
#include "support/fake_host.h"
#include "support/log_capture.h"

#include <QtTest>

namespace {

// A domain whose heard forms carry characters that mean something in a
// regular expression, and a chain where one pair rewrites another's result.
class FixtureDomain : public DomainProvider {
public:
    QString domainId() const override { return QStringLiteral("fixture"); }
    QString displayName() const override { return QStringLiteral("Fixture"); }
    QString description() const override { return {}; }
    QString icon() const override { return {}; }
    std::optional<QString> modelId() const override { return std::nullopt; }
    QString initialPrompt() const override { return QStringLiteral("Fixture prompt."); }
    QStringList commonTerms() const override { return {}; }
    CorrectionMap commonCorrections() const override
    {
        return {
            {QStringLiteral("e.g."), QStringLiteral("for example")},
            {QStringLiteral("a+b"), QStringLiteral("$1 \\1")},
            {QStringLiteral("foo"), QStringLiteral("bar")},
            {QStringLiteral("bar"), QStringLiteral("baz")},
        };
    }
};

QStringList registeredIds()
{
    QStringList ids;
    for (const auto &provider : DomainRegistry::providers())
        ids.append(provider->domainId());
    return ids;
}

const QString channel = QString::fromLatin1(DomainContextServiceMacOS::channelName);
const QString method = QStringLiteral("getCurrentDomainSuggestion");

} // namespace

// Qt Test runs these slots in declaration order, with initTestCase first, so every test sees the
// registry it fills. A test that has a matching _data slot runs once per row that the slot adds.
class TestVocabularyDomains : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void registryKeepsTheFirstOfEachId();
    void builtInDomains_data();
    void builtInDomains();

    void corrections_data();
    void corrections();
    void correctionsLogOnlyWhenSomethingChanged();
    void writtenFormsStayAsTheyAre();

    void initialPrompt_data();
    void initialPrompt();
    void truncationIsLogged();

    void suggestion_data();
    void suggestion();
    void suggestionFailures();
};

// Other tests look domains up by id in the shared registry, so registration has to happen before
// any of them runs.
void TestVocabularyDomains::initTestCase()
{
    // The start-up step of both windows registers the built-in domains.
    ProviderInitializer::initialize();
    // It is registered after the built-ins, so it comes last in registry order, which is the order
    // registryKeepsTheFirstOfEachId expects.
    DomainRegistry::registerProvider(std::make_shared<const FixtureDomain>());
}

// Registering an id that is already present neither adds an entry nor replaces the first provider.
// Lookup by id is also case-sensitive.
void TestVocabularyDomains::registryKeepsTheFirstOfEachId()
{
    const QStringList expected{"general",       "software",    "medical", "legal",
                               "manufacturing", "engineering", "fixture"};
    QCOMPARE(registeredIds(), expected);
    // The pointer is captured before the second round of registration, so the later comparison can
    // prove that the same instance survived.
    const auto software = DomainRegistry::getProvider(QStringLiteral("software"));

    // Running the built-in registration again, and then registering a new software provider by
    // hand, tries to register ids that already exist.
    DomainInitializer::registerBuiltInDomains();
    DomainRegistry::registerProvider(std::make_shared<const SoftwareDomainProvider>());

    QCOMPARE(registeredIds(), expected);
    // Comparing the shared pointers, not only the ids, shows that the earlier provider was kept
    // rather than swapped for the new one.
    QCOMPARE(DomainRegistry::getProvider(QStringLiteral("software")), software);
    // "Software" differs from "software" only in letter case and still finds nothing, so lookups
    // match ids exactly.
    QVERIFY(!DomainRegistry::getProvider(QStringLiteral("Software")));
    QVERIFY(!DomainRegistry::getProvider(QStringLiteral("unknown")));
}

// The prompt lengths and the term and correction counts pin each built-in table exactly, so
// editing any table means updating its row here. The last column is built as heard + " -> " +
// written from the final pair, which also fixes the order of the table.
void TestVocabularyDomains::builtInDomains_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("modelId");
    QTest::addColumn<int>("promptLength");
    QTest::addColumn<int>("terms");
    QTest::addColumn<int>("corrections");
    QTest::addColumn<QString>("lastCorrection");
    QTest::newRow("general") << "general"
                             << "General" << QString() << 0 << 0 << 0 << QString();
    QTest::newRow("software") << "software"
                              << "Software Engineering"
                              << "base-software" << 655 << 122 << 74 << "dev ops -> DevOps";
    QTest::newRow("medical") << "medical"
                             << "Medical / Healthcare"
                             << "base-medical" << 549 << 118 << 55 << "key mo therapy -> chemotherapy";
    QTest::newRow("legal") << "legal"
                           << "Legal"
                           << "base-legal" << 569 << 114 << 60 << "pre nup -> prenuptial agreement";
    QTest::newRow("manufacturing") << "manufacturing"
                                   << "Manufacturing"
                                   << "base-manufacturing" << 539 << 108 << 59 << "down time -> downtime";
    QTest::newRow("engineering") << "engineering"
                                 << "Engineering"
                                 << "base-engineering" << 497 << 122 << 78
                                 << "pressure drop -> pressure drop";
}

void TestVocabularyDomains::builtInDomains()
{
    QFETCH(QString, id);
    QFETCH(QString, displayName);
    QFETCH(QString, modelId);
    QFETCH(int, promptLength);
    QFETCH(int, terms);
    QFETCH(int, corrections);
    QFETCH(QString, lastCorrection);
    const auto domain = DomainRegistry::getProvider(id);
    QVERIFY(domain);
    QCOMPARE(domain->displayName(), displayName);
    // An absent model id compares as an empty string here, which is how the "general" row gives
    // its empty modelId.
    QCOMPARE(domain->modelId().value_or(QString()), modelId);
    // Whether a domain reports a fine-tuned model must agree with whether it returns a model id.
    QCOMPARE(domain->hasFineTunedModel(), !modelId.isEmpty());
    // Even "general" must supply a description and an icon.
    QVERIFY(!domain->description().isEmpty());
    QVERIFY(!domain->icon().isEmpty());
    QCOMPARE(domain->initialPrompt().size(), promptLength);
    QCOMPARE(domain->commonTerms().size(), terms);
    const CorrectionMap map = domain->commonCorrections();
    QCOMPARE(map.size(), corrections);
    // last() returning a pair shows that CorrectionMap keeps its insertion order. Corrections are
    // applied in that order, as the "earlier pair wins" rows show.
    if (!map.isEmpty())
        QCOMPARE(map.last().first + " -> " + map.last().second, lastCorrection);
    // No two heard forms may differ only in letter case: the second could never match.
    QSet<QString> heard;
    // Lowercasing collapses any two heard forms that differ only in case. If the set comes out
    // smaller than the table, such a pair exists, and exact duplicates are caught the same way.
    for (const auto &[from, to] : map)
        heard.insert(from.toLower());
    QCOMPARE(heard.size(), map.size());
}

// Each row gives a domain, an input, the expected output, and how many pairs changed the text. The
// count is per pair, not per occurrence, and it is also the number that appears in the log line.
void TestVocabularyDomains::corrections_data()
{
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("applied");
    QTest::newRow("software, not inside a longer word") << "software"
                                                        << "I pushed the jay son file"
                                                        << "I pushed the JSON file" << 1;
    QTest::newRow("medical spelled-out acronyms") << "medical"
                                                  << "the patient had an E K G and a C T scan"
                                                  << "the patient had an EKG and a CT scan" << 2;
    QTest::newRow("legal joined") << "legal"
                                  << "prenup"
                                  << "prenuptial agreement" << 1;
    QTest::newRow("legal apart") << "legal"
                                 << "pre nup"
                                 << "prenuptial agreement" << 1;
    // A shorter pair earlier in the table rewrites part of the phrase first, so the longer phrase
    // no longer matches and only one pair counts.
    QTest::newRow("earlier pair wins: engineering") << "engineering"
                                                    << "finite element analysis"
                                                    << "FEA analysis" << 1;
    // The medical table ends with "key mo therapy -> chemotherapy", yet the result is "chemo
    // therapy". An earlier pair has already turned "key mo" into "chemo", so the last pair finds
    // nothing.
    QTest::newRow("earlier pair wins: medical") << "medical"
                                                << "key mo therapy"
                                                << "chemo therapy" << 1;
    // Whole words only, and no pair rewrites its own result.
    QTest::newRow("decade") << "engineering"
                            << "a decade ago"
                            << "a decade ago" << 0;
    // "ohms" already carries the written form. A pair for "ohm" does not match inside it, and it
    // does not match its own result either.
    QTest::newRow("ohms") << "engineering"
                          << "ten ohms"
                          << "ten ohms" << 0;
    // Here "ohm" stands alone as a whole word, so it becomes "ohms" and counts once.
    QTest::newRow("ohm alone") << "engineering"
                               << "a 5 ohm resistor"
                               << "a 5 ohms resistor" << 1;
    // The joined result keeps the "watt" inside "kilowatt" untouched, because later pairs only
    // match whole words.
    QTest::newRow("kilowatt keeps its watt") << "engineering"
                                             << "one kill oh watt"
                                             << "one kilowatt" << 1;
    // These rows put heard forms inside longer ordinary words. With whole-word matching, none of
    // them may change.
    QTest::newRow("review") << "software"
                            << "a code review"
                            << "a code review" << 0;
    QTest::newRow("interesting") << "software"
                                 << "an interesting idea"
                                 << "an interesting idea" << 0;
    QTest::newRow("digital") << "software"
                             << "digital signatures"
                             << "digital signatures" << 0;
    QTest::newRow("translate it later") << "manufacturing"
                                        << "translate it later"
                                        << "translate it later" << 0;
    // "late" standing alone becomes "lathe", while the row above shows it is left alone inside
    // "translate" and "later".
    QTest::newRow("late alone") << "manufacturing"
                                << "set up the late"
                                << "set up the lathe" << 1;
    QTest::newRow("certain") << "legal"
                             << "I am certain"
                             << "I am certain" << 0;
    // The three heard syllables collapse into a single written word, and that counts as one
    // correction.
    QTest::newRow("curiae written once") << "legal"
                                         << "an amicus cure ee eye brief"
                                         << "an amicus curiae brief" << 1;
    // Only the trailing bare "amicus" gains "curiae". The capitalised "Amicus" already followed by
    // "curiae" is left as it is, so the count is 1.
    QTest::newRow("curiae already there") << "legal"
                                          << "Amicus curiae briefs and an amicus"
                                          << "Amicus curiae briefs and an amicus curiae" << 1;
    // Both occurrences are rewritten, but they belong to one pair, so the count is 1.
    QTest::newRow("every occurrence, counted once") << "engineering"
                                                    << "cad and cad files"
                                                    << "CAD and CAD files" << 1;
    // Matching ignores case, but when the text already equals the written form, nothing changes
    // and nothing is counted.
    QTest::newRow("already right is no change") << "engineering"
                                                << "the CAD drawing"
                                                << "the CAD drawing" << 0;
    // The capital in "Push" is kept and zero corrections are reported.
    QTest::newRow("a lower-case form does not lower the case") << "software"
                                                               << "Push the branch"
                                                               << "Push the branch" << 0;
    // The heard words match across a double space, and across upper case, as one multi-word form.
    // The newline after "son" lies outside the match and survives.
    QTest::newRow("multi-word form in any case and spacing") << "software"
                                                             << "the JAY  son\nfile"
                                                             << "the JSON\nfile" << 1;
    // Accented letters count as word characters, so "cad" inside "cadáver" is not a whole word.
    QTest::newRow("an accented letter continues the word") << "engineering"
                                                           << "el cadáver"
                                                           << "el cadáver" << 0;
    QTest::newRow("Cyrillic around a Latin word") << "engineering"
                                                  << "открой cad файл"
                                                  << "открой CAD файл" << 1;
    // Cyrillic letters right after "cad" continue the word, so it is not matched. The row above
    // shows that Cyrillic words separated by spaces are fine.
    QTest::newRow("Cyrillic letters continue a word") << "engineering"
                                                      << "cadы"
                                                      << "cadы" << 0;
    // With Chinese characters directly on both sides, "cad" still matches. Unlike Cyrillic, they
    // do not continue the Latin word here.
    QTest::newRow("Chinese around a Latin word") << "engineering"
                                                 << "我用cad画图"
                                                 << "我用CAD画图" << 1;
    // The slash inside "C I / C D" is matched as written, and "docker" is capitalised by a second
    // pair, so the count is 2.
    QTest::newRow("slash in a heard form") << "software"
                                           << "Set up C I / C D with docker"
                                           << "Set up CI/CD with Docker" << 2;
    QTest::newRow("general never changes text") << "general"
                                                << "the jay son file"
                                                << "the jay son file" << 0;
    // "Software" is not a registered id, so no table is found, nothing changes and nothing is
    // logged.
    QTest::newRow("unknown domain") << "Software"
                                    << "the jay son file"
                                    << "the jay son file" << 0;
    // If the dots acted as regular-expression wildcards, "eggs" would match "e.g." (e, g, g, s).
    // Only the literal "e.g." is replaced.
    QTest::newRow("point only literally") << "fixture"
                                          << "eggs and e.g. this"
                                          << "eggs and for example this" << 1;
    // The letters "E.G." do occur here, but with letters on both sides, so they are not a whole
    // word.
    QTest::newRow("not inside a word") << "fixture"
                                       << "SEE.G.X"
                                       << "SEE.G.X" << 0;
    QTest::newRow("any case") << "fixture"
                              << "E.G. this"
                              << "for example this" << 1;
    // Read as a pattern, "a+b" would match "aab". Only the literal "a+b" matches, and "$1 \1" is
    // inserted verbatim, with no group references expanded.
    QTest::newRow("plus literally, replacement as it stands") << "fixture"
                                                              << "aab a+b"
                                                              << "aab $1 \\1" << 1;
    // "Foo" becomes "bar" through a case-insensitive match, and the next pair then turns that
    // "bar" into "baz". Two pairs changed the text, so the count is 2. "food" is never a
    // whole-word match.
    QTest::newRow("later pair sees earlier output") << "fixture"
                                                    << "Foo food"
                                                    << "baz food" << 2;
}

void TestVocabularyDomains::corrections()
{
    QFETCH(QString, domain);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(int, applied);
    // The capture is created before the call, so it records whatever apply logs.
    LogCapture log;

    QCOMPARE(DomainCorrections::apply(text, domain), expected);

    // The expected info line uses the domain exactly as passed, for example "Applied 2 domain
    // corrections for medical".
    const QString line = QStringLiteral("Applied %1 domain corrections for %2").arg(applied).arg(domain);
    QCOMPARE(log.contains(line, LogLevel::info), applied > 0);
    // This check is level-independent: when no pair applied, no line at any level may mention
    // domain corrections.
    QCOMPARE(log.contains(QStringLiteral("domain corrections for")), applied > 0);

    // Corrected text stays as it is when corrected again.
    log.clear();
    // The expected output must be a fixed point, so a second pass changes nothing and logs
    // nothing. This is why no pair may rewrite its own result.
    QCOMPARE(DomainCorrections::apply(expected, domain), expected);
    QVERIFY(!log.contains(QStringLiteral("domain corrections for")));
}

void TestVocabularyDomains::correctionsLogOnlyWhenSomethingChanged()
{
    LogCapture log;
    // Both unchanged text and an empty input must finish without logging.
    QCOMPARE(DomainCorrections::apply(QStringLiteral("nothing to fix here"), QStringLiteral("medical")),
             QStringLiteral("nothing to fix here"));
    QCOMPARE(DomainCorrections::apply(QString(), QStringLiteral("software")), QString());
    QVERIFY(!log.contains(QStringLiteral("domain corrections")));
}

// Every written form of every built-in table, said in a sentence, comes out
// as it went in: no pair rewrites a correct word, its own result included.
void TestVocabularyDomains::writtenFormsStayAsTheyAre()
{
    // This walks the live registry, so any domain registered later is checked too.
    for (const auto &domain : DomainRegistry::providers()) {
        if (domain->domainId() == QLatin1String("fixture"))
            continue; // its chain rewrites on purpose
        for (const auto &[heard, written] : domain->commonCorrections()) {
            // Framing the written form inside a sentence gives it word boundaries on both sides,
            // just as it would have in real dictation.
            const QString text = QStringLiteral("We wrote %1 today.").arg(written);
            const QString result = DomainCorrections::apply(text, domain->domainId());
            // The failure message names the domain, the heard and written forms and the result, so
            // the offending pair can be found in its table.
            QVERIFY2(result == text, qPrintable(QStringLiteral("%1: \"%2\" -> \"%3\" gives: %4")
                                                    .arg(domain->domainId(), heard, written, result)));
        }
    }
}

void TestVocabularyDomains::initialPrompt_data()
{
    const QString software = DomainRegistry::getProvider(QStringLiteral("software"))->initialPrompt();
    const QString legal = DomainRegistry::getProvider(QStringLiteral("legal"))->initialPrompt();
    // The software prompt is 655 characters, so the prompt, one joining space and these 144
    // characters come to exactly 800.
    const QString dictionary144 = QString(144, QLatin1Char('d'));
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("dictionary");
    QTest::addColumn<QString>("custom");
    // An absent value means no initial prompt at all, which is different from an empty string.
    QTest::addColumn<std::optional<QString>>("expected");

    const std::optional<QString> none;
    QTest::newRow("general, nothing else: none") << "general"
                                                 << ""
                                                 << "" << none;
    // A custom prompt made only of whitespace counts as absent, so "general" still has nothing to
    // send.
    QTest::newRow("general, blank custom prompt: none") << "general"
                                                        << ""
                                                        << " \t\n " << none;
    // The custom prompt is trimmed before use.
    QTest::newRow("general with a custom prompt")
        << "general"
        << ""
        << "  Acme standup notes  " << std::optional<QString>("Acme standup notes");
    QTest::newRow("general with a dictionary") << "general"
                                               << "Docker, HIPAA"
                                               << "" << std::optional<QString>("Docker, HIPAA");
    QTest::newRow("legal alone") << "legal"
                                 << ""
                                 << "" << std::optional<QString>(legal);
    // The parts are joined in a fixed order (domain prompt, dictionary, custom) with single
    // spaces, and the custom part is trimmed first.
    QTest::newRow("all three, in order")
        << "software"
        << "Kubernetes, JSON, jay-son"
        << " sprint review " << std::optional<QString>(software + " Kubernetes, JSON, jay-son sprint review");
    QTest::newRow("domain and custom, no dictionary")
        << "software"
        << ""
        << "sprint" << std::optional<QString>(software + " sprint");
    // An unknown domain id yields no prompt, even though a dictionary and a custom prompt are
    // given.
    QTest::newRow("unknown domain: nothing, not even the rest") << "Software"
                                                                << "Docker"
                                                                << "custom" << none;
    // At 800 the budget is full, so adding " custom" would exceed it. The custom part is dropped
    // whole rather than cut.
    QTest::newRow("exactly 800 survives, the rest is dropped")
        << "software" << dictionary144 << "custom" << std::optional<QString>(software + " " + dictionary144);
    // A lone part longer than 800 is cut to its first 800 characters.
    QTest::newRow("801 cut to 800") << "general"
                                    << "" << QString(801, QLatin1Char('x'))
                                    << std::optional<QString>(QString(800, QLatin1Char('x')));
    // A cut through a surrogate pair would leave half a character.
    QTest::newRow("no half character at the cut")
        << "general"
        << "" << QString(799, QLatin1Char('x')) + QStringLiteral("\U0001F600")
        << std::optional<QString>(QString(799, QLatin1Char('x')));
}

void TestVocabularyDomains::initialPrompt()
{
    QFETCH(QString, domain);
    QFETCH(QString, dictionary);
    QFETCH(QString, custom);
    QFETCH(std::optional<QString>, expected);

    QCOMPARE(InitialPromptBuilder::build(domain, dictionary, custom), expected);
}

void TestVocabularyDomains::truncationIsLogged()
{
    LogCapture log;
    // The warning gives the length before and after the cut.
    InitialPromptBuilder::build(QStringLiteral("general"), QString(), QString(801, QLatin1Char('x')));
    QVERIFY(
        log.contains(QStringLiteral("Initial prompt truncated from 801 to 800 chars"), LogLevel::warning));
    // Without a fourth argument, no prefix is put in front of the message.
    QVERIFY(!log.contains(QStringLiteral("Upload: ")));

    log.clear();
    // 655 for the software prompt, plus one space, plus 300 dictionary characters gives the 956 in
    // the message. The fourth argument is put in front of the warning text.
    InitialPromptBuilder::build(QStringLiteral("software"), QString(300, QLatin1Char('d')), QString(),
                                QStringLiteral("Upload: "));
    QVERIFY(log.contains(QStringLiteral("Upload: Initial prompt truncated from 956 to 800 chars"),
                         LogLevel::warning));

    log.clear();
    // A prompt of exactly 800 is not truncated and logs no warning.
    InitialPromptBuilder::build(QStringLiteral("general"), QString(), QString(800, QLatin1Char('x')));
    QVERIFY(!log.contains(QStringLiteral("truncated")));
}

void TestVocabularyDomains::suggestion_data()
{
    QTest::addColumn<QVariant>("reply");
    QTest::addColumn<std::optional<DomainSuggestion>>("expected");
    // "bundleId" arrives in the reply but does not appear in the expected suggestion, which holds
    // only the app name and the domain.
    QTest::newRow("full") << QVariant(QVariantMap{
                                 {"bundleId", "code"}, {"appName", "Code"}, {"suggestedDomain", "software"}})
                          << std::optional<DomainSuggestion>(DomainSuggestion{"Code", "software"});
    QTest::newRow("no domain") << QVariant(QVariantMap{{"appName", "Firefox"}})
                               << std::optional<DomainSuggestion>(DomainSuggestion{"Firefox", std::nullopt});
    // A null value is treated like a missing key, so the app name comes out absent.
    QTest::newRow("null values are absent")
        << QVariant(QVariantMap{{"appName", QVariant()}, {"suggestedDomain", "legal"}})
        << std::optional<DomainSuggestion>(DomainSuggestion{std::nullopt, "legal"});
    // The suggested domain is passed through without being checked against the registry.
    QTest::newRow("taken as it comes")
        << QVariant(QVariantMap{{"suggestedDomain", "astronomy"}})
        << std::optional<DomainSuggestion>(DomainSuggestion{std::nullopt, "astronomy"});
    // An empty reply means there is no suggestion.
    QTest::newRow("none") << QVariant() << std::optional<DomainSuggestion>();
}

void TestVocabularyDomains::suggestion()
{
    QFETCH(QVariant, reply);
    QFETCH(std::optional<DomainSuggestion>, expected);
    ChannelMessenger messenger;
    // The fake host is attached to the same messenger the service sends on, so the service's call
    // reaches its canned answer.
    FakeHost host(messenger);
    host.answer(channel, method, reply);
    DomainContextServiceMacOS service(messenger);

    // awaitTask blocks until the asynchronous request finishes and returns its result.
    QCOMPARE(awaitTask(service.getCurrentDomainSuggestion()), expected);
    // Each request makes exactly one call to the host.
    QCOMPARE(host.callsTo(channel, method).size(), 1);
}

void TestVocabularyDomains::suggestionFailures()
{
    LogCapture log;
    ChannelMessenger messenger;
    DomainContextServiceMacOS service(messenger);

    // No host behind the channel.
    QCOMPARE(awaitTask(service.getCurrentDomainSuggestion()), std::optional<DomainSuggestion>());
    QVERIFY(!log.contains(QStringLiteral("Failed to get domain suggestion")));

    FakeHost host(messenger);
    // When the host answers with an error, the caller still gets no suggestion, and the error's
    // message is logged as a warning.
    host.fail(channel, method, QStringLiteral("NO_DISPLAY"), QStringLiteral("no X server"));
    QCOMPARE(awaitTask(service.getCurrentDomainSuggestion()), std::optional<DomainSuggestion>());
    QVERIFY(log.contains(QStringLiteral("Failed to get domain suggestion: no X server"), LogLevel::warning));

    // A reply of the wrong shape reaches the caller.
    host.answer(channel, method, QVariantMap{{"appName", "Code"}, {"suggestedDomain", 5}});
    QVERIFY(errorOf(service.getCurrentDomainSuggestion()).contains(QStringLiteral("suggestedDomain")));
    host.answer(channel, method, QVariantMap{{"bundleId", QVariantList{}}});
    QVERIFY(errorOf(service.getCurrentDomainSuggestion()).contains(QStringLiteral("bundleId")));
    // A reply that is not a map at all yields an error whose text starts with "Exception: ".
    host.answer(channel, method, QStringLiteral("software"));
    QCOMPARE(errorOf(service.getCurrentDomainSuggestion()).left(11), QStringLiteral("Exception: "));

    QCOMPARE(DomainSuggestion({"Code", "software"}).toString(),
             QStringLiteral("DomainSuggestion(app: Code, domain: software)"));
    // Absent fields print as "null".
    QCOMPARE(DomainSuggestion().toString(), QStringLiteral("DomainSuggestion(app: null, domain: null)"));
}

// The tests run without a GUI application object, since the code under test needs no windows.
QTEST_GUILESS_MAIN(TestVocabularyDomains)
#include "tst_vocabulary_domains.moc"
