/*
 * Keeps the user's dictionary in memory and stores it as compact JSON text under one preferences
 * key. The list is read lazily on first use, or again on reload. Every change first makes sure the
 * list is loaded, then writes the whole list back. A stored value that did not fully read is
 * copied to a backup key before the first write replaces it. Imports are parsed on a worker thread
 * and merged case-insensitively.
 */
#include "user_dictionary.h"

#include "shared/utils/app_exception.h"
#include "shared/utils/app_logger.h"
#include "shared/utils/log_text.h"

#include <QCoroFuture>
#include <QSet>
#include <QtConcurrent>

UserDictionary::UserDictionary(std::shared_ptr<QSettings> preferences)
    : m_preferences(std::move(preferences))
{}

// Does nothing once the list is loaded; reload clears the flag first to force a fresh read from
// the store.
QCoro::Task<> UserDictionary::load()
{
    _load();
    co_return;
}

QCoro::Task<> UserDictionary::reload()
{
    m_loaded = false;
    _load();
    co_return;
}

// m_loaded is set even after a failure, so a failed read is not retried before reload, and the
// list stays empty until then.
void UserDictionary::_load()
{
    if (m_loaded)
        return;
    m_unreadStoredValue.reset();
    QVariant stored;
    try {
        // The settings window may have written since: read the file again.
        m_preferences->sync();
        stored = m_preferences->value(QLatin1String(preferencesKey));
        if (stored.isValid()) {
            // A stored value of another type is treated like unreadable text: the catch below
            // keeps it for backup.
            if (stored.typeId() != QMetaType::QString)
                throw AppException(QStringLiteral("The stored dictionary is not a text"));
            const QString text = stored.toString();
            if (!text.isEmpty()) {
                DictionaryJson::ReadableEntries read = DictionaryJson::decodeReadable(text);
                // One bad element costs only itself, never the user's other terms.
                for (const QString &reason : std::as_const(read.skipped))
                    AppLogger::warning(QStringLiteral("Skipped unreadable user dictionary entry: ") + reason);
                // After a partial read, the whole stored text is kept. The next save writes only
                // the readable entries, so the backup is what preserves the skipped ones.
                if (!read.skipped.isEmpty())
                    m_unreadStoredValue = stored;
                m_entries = std::move(read.entries);
                AppLogger::info(QStringLiteral("Loaded %1 user dictionary entries").arg(m_entries.size()));
            }
        }
    } catch (const std::exception &error) {
        AppLogger::error(QStringLiteral("Failed to load user dictionary"), error);
        m_entries.clear();
        if (stored.isValid())
            m_unreadStoredValue = stored;
    }
    m_loaded = true;
}

// The search tries backupKey, then backupKey_2, backupKey_3 and so on. It stops at the first key
// that is free or already holds this very value, so the same unread value is never stored twice.
// An older backup that differs is never overwritten.
void UserDictionary::_keepUnreadStoredValue()
{
    if (!m_unreadStoredValue)
        return;
    // A key of its own, never one that holds an earlier, different backup.
    QString key = QLatin1String(backupKey);
    for (int n = 2; m_preferences->contains(key) && m_preferences->value(key) != *m_unreadStoredValue; ++n)
        key = QLatin1String(backupKey) + QLatin1Char('_') + QString::number(n);
    m_preferences->setValue(key, *m_unreadStoredValue);
    m_preferences->sync();
    // The pending value is cleared only after the store accepts it. On failure this throws into
    // _save, which skips the main write, so the unread list is never replaced without a backup.
    if (m_preferences->status() != QSettings::NoError)
        throw AppException(QStringLiteral("The preferences store did not take the backup (%1)")
                               .arg(m_preferences->fileName()));
    AppLogger::warning(
        QStringLiteral("Kept the stored user dictionary that did not fully read under \"%1\"").arg(key));
    m_unreadStoredValue.reset();
}

// Errors are logged, not thrown. The in-memory list keeps the change even when the store refused
// it.
void UserDictionary::_save()
{
    try {
        // What did not read is kept before the list that replaces it is written.
        _keepUnreadStoredValue();
        m_preferences->setValue(QLatin1String(preferencesKey), DictionaryJson::encode(m_entries, false));
        m_preferences->sync();
        if (m_preferences->status() != QSettings::NoError)
            throw AppException(QStringLiteral("The preferences store did not take the write (%1)")
                                   .arg(m_preferences->fileName()));
    } catch (const std::exception &error) {
        AppLogger::error(QStringLiteral("Failed to save user dictionary"), error);
    }
}

// Returns the first case-insensitive match by a linear scan, or -1 when there is none.
int UserDictionary::_indexOf(const QString &term) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).hasTerm(term))
            return i;
    }
    return -1;
}

QList<DictionaryEntry> UserDictionary::getEntriesForDomain(const QString &domainId) const
{
    QList<DictionaryEntry> entries;
    for (const DictionaryEntry &entry : m_entries) {
        // An entry with no domain applies to every domain. Otherwise its domain must equal the one
        // asked for exactly. Disabled entries never count.
        if (entry.isEnabled && (!entry.domainId || *entry.domainId == domainId))
            entries.append(entry);
    }
    return entries;
}

// With API (hint "ay-pee-eye") and JSON (no hint), the prompt is "API, ay-pee-eye, JSON". Empty
// hints are left out, and no matching entries give an empty text.
QString UserDictionary::buildPromptForDomain(const QString &domainId) const
{
    QStringList parts;
    for (const DictionaryEntry &entry : getEntriesForDomain(domainId)) {
        parts.append(entry.term);
        if (entry.phoneticHint && !entry.phoneticHint->isEmpty())
            parts.append(*entry.phoneticHint);
    }
    return parts.join(QStringLiteral(", "));
}

QCoro::Task<> UserDictionary::addTerm(QString term, std::optional<QString> domainId,
                                      std::optional<QString> phoneticHint)
{
    DictionaryEntry entry;
    entry.term = term;
    entry.phoneticHint = phoneticHint;
    entry.domainId = domainId;
    entry.isEnabled = true;
    // A new entry is stamped with the local current time, so it is written without a Z.
    entry.createdAt = QDateTime::currentDateTime();
    co_await addEntry(std::move(entry));
}

QCoro::Task<> UserDictionary::addEntry(DictionaryEntry entry)
{
    _load();
    // A term that differs only in case counts as a duplicate: the entry is logged and dropped, and
    // nothing is saved.
    if (_indexOf(entry.term) >= 0) {
        AppLogger::warning(QStringLiteral("Dictionary entry already exists: ") + LogText::shown(entry.term));
        co_return;
    }
    m_entries.append(entry);
    _save();
    AppLogger::info(QStringLiteral("Added dictionary entry: ") + LogText::shown(entry.term));
}

QCoro::Task<> UserDictionary::removeEntry(QString term)
{
    _load();
    // Removes every case-insensitive match and saves even when nothing matched.
    m_entries.removeIf([&](const DictionaryEntry &entry) { return entry.hasTerm(term); });
    _save();
    AppLogger::info(QStringLiteral("Removed dictionary entry: ") + LogText::shown(term));
    co_return;
}

QCoro::Task<> UserDictionary::toggleEntry(QString term)
{
    _load();
    const int index = _indexOf(term);
    // An unknown term changes nothing and writes nothing.
    if (index < 0)
        co_return;
    m_entries[index] = m_entries.at(index).toggled();
    _save();
}

// Writes "[]" without loading first.
QCoro::Task<> UserDictionary::clear()
{
    m_entries.clear();
    _save();
    AppLogger::info(QStringLiteral("Cleared user dictionary"));
    co_return;
}

QCoro::Task<int> UserDictionary::importFromJson(QString text)
{
    _load();
    // Read whole before anything is appended: nothing of a text that does
    // not read is kept, in memory either, so the list stays what is stored.
    // Read on a worker: a file of a hundred thousand terms takes a while to
    // parse, and the hotkey and the quit must answer meanwhile.
    QFuture<std::optional<QList<DictionaryEntry>>> decoding =
        QtConcurrent::run([text]() -> std::optional<QList<DictionaryEntry>> {
            try {
                return DictionaryJson::decode(text);
            } catch (const std::exception &error) {
                AppLogger::error(QStringLiteral("Failed to import dictionary"), error);
            }
            return std::nullopt;
        });
    const std::optional<QList<DictionaryEntry>> read = co_await decoding;
    // A text that does not read adds nothing, and nothing is saved; 0 is returned.
    if (!read)
        co_return 0;
    const QList<DictionaryEntry> &imported = *read;
    // One pass with a set of the terms already there (case-insensitively, as
    // hasTerm compares): a list of a hundred thousand imports in milliseconds,
    // where a search of the list per term took minutes.
    QSet<QString> known;
    known.reserve(m_entries.size() + imported.size());
    for (const DictionaryEntry &entry : std::as_const(m_entries))
        known.insert(entry.term.toLower());
    int added = 0;
    // Terms are also deduplicated within the import, so importing "Api" and "API" adds only the
    // first one. Entries are appended in the import's order.
    for (const DictionaryEntry &entry : imported) {
        const QString key = entry.term.toLower();
        if (known.contains(key))
            continue;
        known.insert(key);
        m_entries.append(entry);
        ++added;
    }
    // The list is saved even when nothing was added.
    _save();
    AppLogger::info(QStringLiteral("Imported %1 dictionary entries").arg(added));
    co_return added;
}

QString UserDictionary::exportToJson() const
{
    // The export uses the indented form, while storage uses the compact form.
    return DictionaryJson::encode(m_entries, true);
}

QCoro::Task<bool> UserDictionary::replaceEntry(QString term, DictionaryEntry entry)
{
    _load();
    const int index = _indexOf(term);
    const int named = _indexOf(entry.term);
    // The new term must not belong to another entry. With the list [API, JSON], renaming "api" to
    // "Json" finds index 0 and named 1, so it is refused. Renaming "api" to "Api" finds named 0,
    // the same entry, so it is allowed.
    if (index < 0 || (named >= 0 && named != index))
        co_return false;
    // The whole entry is replaced, including the caller's createdAt.
    m_entries[index] = entry;
    _save();
    AppLogger::info(QStringLiteral("Edited dictionary entry: %1 -> %2")
                        .arg(LogText::shown(term), LogText::shown(entry.term)));
    co_return true;
}
