/*
 * Backs the Domain page: the domain cards from DomainRegistry, the dictionary entries and their
 * changes, and JSON import and export. The constructor takes the dictionary and settings notifiers
 * and the main window link from the registry. It listens to their state, keeping m_entries and
 * m_activeDomainId current. Each change runs as a coroutine that counts itself through _begin and
 * _end for the busy state, awaits the notifier, then tells the main window what changed. The
 * coroutines hold their own copies of the notifiers and of the alive flag, which the destructor
 * clears.
 */
#include "domain_page_view_model.h"

#include "core/whisper/dictionary/dictionary_providers.h"
#include "core/whisper/domain/domain_registry.h"
#include "features/settings/providers/settings_providers.h"
#include "shared/providers/window_providers.h"
#include "shared/utils/app_exception.h"
#include "shared/utils/app_logger.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

namespace {

// A domain's colour family (Material palette): main, lightest and darkest shade.
struct ColourFamily {
    const char *domainId;
    const char *main;
    const char *light;
    const char *dark;
};

// Colours per domain id; familyOf gives an id missing from this table the first, grey family.
constexpr ColourFamily colourFamilies[] = {
    {"general", "#9E9E9E", "#FAFAFA", "#212121"},       {"software", "#2196F3", "#E3F2FD", "#0D47A1"},
    {"medical", "#F44336", "#FFEBEE", "#B71C1C"},       {"legal", "#9C27B0", "#F3E5F5", "#4A148C"},
    {"manufacturing", "#FF9800", "#FFF3E0", "#E65100"}, {"engineering", "#009688", "#E0F2F1", "#004D40"},
};

const ColourFamily &familyOf(const QString &domainId)
{
    for (const ColourFamily &family : colourFamilies) {
        if (domainId == QLatin1String(family.domainId))
            return family;
    }
    return colourFamilies[0];
}

constexpr int shownTerms = 8;

// The "general" domain is left out of the choices. The order of DomainRegistry::providers sets the
// choice numbers, offset by one because "All Domains" is choice 0.
QList<std::shared_ptr<const DomainProvider>> choosableDomains()
{
    QList<std::shared_ptr<const DomainProvider>> domains;
    for (const auto &domain : DomainRegistry::providers()) {
        if (domain->domainId() != QLatin1String("general"))
            domains.append(domain);
    }
    return domains;
}

// Trims the text; an all-blank string becomes no value, so an empty hint or term is stored as
// absent.
std::optional<QString> nonEmpty(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

DomainPageViewModel::DomainPageViewModel(Registry &registry, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
    , m_dictionary(registry.read(dictionaryNotifierProvider.notifier))
    , m_settings(registry.read(settingsNotifierProvider.notifier))
    , m_mainWindow(registry.read(interWindowNotifierProvider))
    , m_fileExport([this] { return exportText().toUtf8(); }, this)
{
    // A successful file save is reported as a notice with false as its second argument, naming the
    // term count and the file name.
    connect(&m_fileExport, &DictionaryFileExport::saved, this, [this](const QString &path) {
        emit notice(QStringLiteral("Exported %1 to %2").arg(countText(), QFileInfo(path).fileName()), false);
    });
    // The current state is read once here; the listeners below keep it up to date afterwards.
    m_entries = registry.read(dictionaryNotifierProvider);
    m_activeDomainId = registry.read(settingsNotifierProvider).selectedDomain;
    m_dictionaryListener = registry.listen<QList<DictionaryEntry>>(
        dictionaryNotifierProvider, [this](const auto &, const QList<DictionaryEntry> &entries) {
            m_entries = entries;
            emit entriesChanged();
        });
    m_settingsListener = registry.listen<SettingsState>(settingsNotifierProvider,
                                                        [this](const auto &, const SettingsState &settings) {
                                                            // Only a change of the selected domain redraws the
                                                            // cards; other settings changes are ignored.
                                                            if (settings.selectedDomain == m_activeDomainId)
                                                                return;
                                                            m_activeDomainId = settings.selectedDomain;
                                                            emit domainsChanged();
                                                        });
}

DomainPageViewModel::~DomainPageViewModel()
{
    *m_alive = false;
}

QVariantList DomainPageViewModel::domains() const
{
    QVariantList cards;
    for (const auto &domain : DomainRegistry::providers()) {
        const QStringList terms = domain->commonTerms();
        const ColourFamily &family = familyOf(domain->domainId());
        // Each card lists at most shownTerms terms and gives the rest as a count: 11 terms show 8
        // with moreTerms 3, while 5 terms show 5 with 0.
        cards.append(QVariantMap{
            {QStringLiteral("domainId"), domain->domainId()},
            {QStringLiteral("displayName"), domain->displayName()},
            {QStringLiteral("description"), domain->description()},
            {QStringLiteral("icon"), domain->icon()},
            {QStringLiteral("enhanced"), domain->hasFineTunedModel()},
            {QStringLiteral("active"), domain->domainId() == m_activeDomainId},
            {QStringLiteral("terms"), QStringList(terms.mid(0, shownTerms))},
            {QStringLiteral("moreTerms"), std::max(0, int(terms.size()) - shownTerms)},
            {QStringLiteral("main"), QColor(QLatin1String(family.main))},
            {QStringLiteral("light"), QColor(QLatin1String(family.light))},
            {QStringLiteral("dark"), QColor(QLatin1String(family.dark))},
        });
    }
    return cards;
}

QVariantList DomainPageViewModel::entries() const
{
    QVariantList rows;
    for (const DictionaryEntry &entry : m_entries) {
        rows.append(QVariantMap{{QStringLiteral("term"), entry.term},
                                {QStringLiteral("phoneticHint"), entry.phoneticHint.value_or(QString())},
                                {QStringLiteral("domainId"), entry.domainId.value_or(QString())},
                                {QStringLiteral("enabled"), entry.isEnabled}});
    }
    return rows;
}

QString DomainPageViewModel::countText() const
{
    const int count = entryCount();
    // The singular is used only for exactly one, so 0 gives "0 terms".
    return count == 1 ? QStringLiteral("1 term") : QStringLiteral("%1 terms").arg(count);
}

QStringList DomainPageViewModel::domainChoices() const
{
    QStringList choices{QStringLiteral("All Domains")};
    for (const auto &domain : choosableDomains())
        choices.append(domain->displayName());
    return choices;
}

void DomainPageViewModel::setDomainChoice(int choice)
{
    // Out-of-range or unchanged choices are ignored; the valid range includes "All Domains" at 0.
    if (choice < 0 || choice >= domainChoices().size() || choice == m_domainChoice)
        return;
    m_domainChoice = choice;
    emit domainChoiceChanged();
}

std::optional<QString> DomainPageViewModel::_domainOfChoice(int choice) const
{
    const auto domains = choosableDomains();
    // Choice 0 ("All Domains") or a choice out of range means no domain; choice 2 is the second
    // non-general provider.
    if (choice <= 0 || choice > domains.size())
        return std::nullopt;
    return domains.at(choice - 1)->domainId();
}

int DomainPageViewModel::choiceOfDomain(const QString &domainId) const
{
    const auto domains = choosableDomains();
    for (int i = 0; i < domains.size(); ++i) {
        if (domains.at(i)->domainId() == domainId)
            return i + 1;
    }
    // An id not among the choices, such as "general" or an empty id, maps to 0.
    return 0;
}

void DomainPageViewModel::_begin()
{
    // busyChanged fires only when the count crosses zero: at the first start and the last end of
    // overlapping changes.
    if (++m_pending == 1)
        emit busyChanged();
}

void DomainPageViewModel::_end()
{
    if (--m_pending == 0)
        emit busyChanged();
}

QCoro::Task<> DomainPageViewModel::_announceDictionaryChange()
{
    QCoro::Task<bool> sending = m_mainWindow->notifySettingsChanged(InterWindowNotifier::Change::dictionary);
    co_await sending;
}

void DomainPageViewModel::activateDomain(const QString &domainId)
{
    // Choosing the domain already active, or an id the registry does not know, does nothing.
    if (domainId == m_activeDomainId || !DomainRegistry::getProvider(domainId))
        return;
    _activate(domainId);
}

QCoro::Task<> DomainPageViewModel::_activate(QString domainId)
{
    // Copies are taken before the first await so that later steps do not read members of an object
    // that may be gone by then.
    const auto alive = m_alive;
    const auto settings = m_settings;
    const auto mainWindow = m_mainWindow;
    _begin();
    QCoro::Task<> storing = settings->updateDomain(domainId);
    co_await storing;
    QCoro::Task<bool> sending =
        mainWindow->notifySettingsChanged(InterWindowNotifier::Change::transcriptionSettings);
    co_await sending;
    // Once alive is false the counter belongs to a destroyed object, so it is left alone.
    if (*alive)
        _end();
}

void DomainPageViewModel::addTerm(const QString &term, const QString &phoneticHint)
{
    const std::optional<QString> trimmed = nonEmpty(term);
    if (!trimmed)
        return;
    _add(*trimmed, nonEmpty(phoneticHint), _domainOfChoice(m_domainChoice));
}

QCoro::Task<> DomainPageViewModel::_add(QString term, std::optional<QString> hint,
                                        std::optional<QString> domain)
{
    const auto alive = m_alive;
    const auto dictionary = m_dictionary;
    _begin();
    // Whether the term was already there is judged before adding, from the notifier's state rather
    // than m_entries. The add goes ahead either way; only the notice differs.
    bool present = false;
    for (const DictionaryEntry &entry : dictionary->state())
        present = present || entry.hasTerm(term);
    QCoro::Task<> adding = dictionary->addTerm(term, domain, hint);
    co_await adding;
    QCoro::Task<> announcing = _announceDictionaryChange();
    co_await announcing;
    if (!*alive)
        co_return;
    if (present)
        emit notice(QStringLiteral("\"%1\" is already in the dictionary").arg(term), false);
    // termAdded is emitted whether or not the term was already present.
    emit termAdded();
    _end();
}

void DomainPageViewModel::editEntry(const QString &term, const QString &newTerm, const QString &phoneticHint,
                                    int domainChoice)
{
    const std::optional<QString> trimmed = nonEmpty(newTerm);
    if (!trimmed)
        return;
    // Entries are matched by hasTerm, and only the first match is edited; when no entry matches,
    // nothing happens.
    for (const DictionaryEntry &entry : m_entries) {
        if (!entry.hasTerm(term))
            continue;
        DictionaryEntry edited = entry; // keeps isEnabled and createdAt
        edited.term = *trimmed;
        edited.phoneticHint = nonEmpty(phoneticHint);
        edited.domainId = _domainOfChoice(domainChoice);
        // An edit that changes nothing writes nothing and notifies no one.
        if (edited == entry)
            return;
        // The old term names the entry to replace.
        _edit(entry.term, edited);
        return;
    }
}

QCoro::Task<> DomainPageViewModel::_edit(QString term, DictionaryEntry entry)
{
    const auto alive = m_alive;
    const auto dictionary = m_dictionary;
    _begin();
    QCoro::Task<bool> replacing = dictionary->replaceEntry(term, entry);
    const bool replaced = co_await replacing;
    // The main window is told only when replaceEntry succeeds. A false result becomes a notice,
    // with true as its second argument, saying that the new term is already present.
    if (replaced) {
        QCoro::Task<> announcing = _announceDictionaryChange();
        co_await announcing;
    }
    if (!*alive)
        co_return;
    if (!replaced)
        emit notice(QStringLiteral("\"%1\" is already in the dictionary").arg(entry.term), true);
    _end();
}

void DomainPageViewModel::toggleEntry(const QString &term)
{
    // Toggle, remove and clear share _changeDictionary; the lambda captures the term by value, so
    // it does not depend on the caller's string.
    _changeDictionary([term](DictionaryNotifier &dictionary) { return dictionary.toggleEntry(term); });
}

void DomainPageViewModel::removeEntry(const QString &term)
{
    _changeDictionary([term](DictionaryNotifier &dictionary) { return dictionary.removeEntry(term); });
}

void DomainPageViewModel::clearAll()
{
    _changeDictionary([](DictionaryNotifier &dictionary) { return dictionary.clear(); });
}

QCoro::Task<>
DomainPageViewModel::_changeDictionary(std::function<QCoro::Task<>(DictionaryNotifier &)> change)
{
    const auto alive = m_alive;
    const auto dictionary = m_dictionary;
    _begin();
    // The change runs on the copied notifier, and afterwards the main window is told that the
    // dictionary changed.
    QCoro::Task<> changing = change(*dictionary);
    co_await changing;
    QCoro::Task<> announcing = _announceDictionaryChange();
    co_await announcing;
    if (*alive)
        _end();
}

QString DomainPageViewModel::prepareImport(const QString &text)
{
    QJsonParseError parseError;
    QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    // Parsing stops at the first error; the message gives that error's character offset.
    if (parseError.error != QJsonParseError::NoError)
        throw AppException(QStringLiteral("The text is not JSON: %1 (at character %2)")
                               .arg(parseError.errorString())
                               .arg(parseError.offset));
    if (!document.isArray())
        throw AppException(QStringLiteral("The text is not a JSON array of terms"));
    QJsonArray array = document.array();
    // One timestamp is used for every entry that lacks one in this import.
    const QString now = DictionaryJson::formatTimestamp(QDateTime::currentDateTime());
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (!array.at(i).isObject())
            continue; // the reading below names the fault
        QJsonObject object = array.at(i).toObject();
        // Only a missing createdAt is filled; entries that already have one keep it.
        if (!object.contains(QLatin1String("createdAt"))) {
            object.insert(QLatin1String("createdAt"), now);
            array.replace(i, object);
        }
    }
    // The text handed on is the array with timestamps filled, written out compactly. It is built
    // before validation but returned only if every entry passes.
    const QString prepared = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
    // position counts from 1, so a bad third element gives "Entry 3: …".
    int position = 0;
    try {
        for (const QJsonValue &element : std::as_const(array)) {
            ++position;
            if (!element.isObject())
                throw AppException(QStringLiteral("not an object"));
            // The entry is parsed only as a check and the result is dropped; any failure is
            // rethrown with the entry's number.
            DictionaryEntry::fromJson(element.toObject());
        }
    } catch (const AppException &error) {
        throw AppException(QStringLiteral("Entry %1: %2").arg(position).arg(error.message()));
    }
    return prepared;
}

void DomainPageViewModel::importText(const QString &text)
{
    _import(text);
}

void DomainPageViewModel::importFile(const QUrl &file)
{
    const QString path = file.toLocalFile();
    if (path.isEmpty())
        return; // nothing chosen
    QFile input(path);
    const QString name = QFileInfo(path).fileName();
    // Files larger than maxImportBytes are refused before reading; the message gives the limit in
    // whole megabytes.
    if (QFileInfo(path).size() > maxImportBytes) {
        emit importFinished(false, QStringLiteral("Import failed: %1 is larger than %2 MB")
                                       .arg(name)
                                       .arg(maxImportBytes / (1024 * 1024)));
        return;
    }
    if (!input.open(QIODevice::ReadOnly)) {
        emit importFinished(
            false, QStringLiteral("Import failed: %1 cannot be read (%2)").arg(name, input.errorString()));
        return;
    }
    // The bytes are decoded as UTF-8 and go through the same path as pasted text.
    _import(QString::fromUtf8(input.readAll()));
}

QCoro::Task<> DomainPageViewModel::_import(QString text)
{
    const auto alive = m_alive;
    const auto dictionary = m_dictionary;
    // prepareImport's exception is turned into a value, so the refusal can be reported with a
    // signal.
    QString prepared;
    std::optional<QString> failure;
    try {
        prepared = prepareImport(text);
    } catch (const AppException &error) {
        failure = error.message();
    }
    if (failure) {
        // Nothing is handed to the dictionary: the list stays as it was.
        AppLogger::warning(QStringLiteral("Dictionary import refused: ") + *failure);
        emit importFinished(false, QStringLiteral("Import failed: ") + *failure);
        co_return;
    }
    // The busy count starts only after the text passes, so a refused import never shows the page
    // as busy.
    _begin();
    QCoro::Task<int> importing = dictionary->importFromJson(prepared);
    const int added = co_await importing;
    QCoro::Task<> announcing = _announceDictionaryChange();
    co_await announcing;
    if (!*alive)
        co_return;
    _end();
    // The count reported is the value importFromJson returns.
    emit importFinished(true, QStringLiteral("Imported %1 terms").arg(added));
}

QString DomainPageViewModel::exportText() const
{
    // This is also the file export's content, read when a save writes.
    return m_dictionary->exportToJson();
}
