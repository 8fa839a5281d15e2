#pragma once

#include "core/whisper/dictionary/dictionary_entry.h"

#include <QCoro/QCoroTask>
#include <QSettings>

#include <memory>
#include <optional>

// The user's dictionary of one window: the entry list, in insertion order,
// stored as compact JSON under "user_dictionary_entries" in the preferences
// store both windows share. The settings window's copy is the only writer;
// the main window's copy only loads and reloads.
//
// Changes, except clear(), load first (once); every change saves the whole
// list. A failed write is logged and the in-memory list keeps the change.
class UserDictionary {
public:
    static constexpr auto preferencesKey = "user_dictionary_entries";
    // Where a stored value that did not fully read is kept, untouched, before
    // the first save replaces it ("..._backup_2" and on when that key holds
    // an earlier, different one).
    static constexpr auto backupKey = "user_dictionary_entries_backup";

    explicit UserDictionary(std::shared_ptr<QSettings> preferences);

    // Reads the stored list once. An element that does not read is skipped
    // with a warning naming it, and the others are kept; a stored value that
    // does not read at all (not JSON, not an array) is logged and leaves the
    // list empty. Either way the stored value is copied under backupKey before
    // the next save replaces it. Nothing or an empty text stored: list unchanged.
    QCoro::Task<> load();
    // Reads the stored list again, fresh from disk.
    QCoro::Task<> reload();
    bool isLoaded() const { return m_loaded; }

    QList<DictionaryEntry> entries() const { return m_entries; }
    // The enabled entries for every domain or for exactly this one (case-sensitive).
    QList<DictionaryEntry> getEntriesForDomain(const QString &domainId) const;
    // Terms, each followed by its hint when it has a non-empty one, joined by
    // ", "; empty when no entry applies.
    QString buildPromptForDomain(const QString &domainId) const;

    QCoro::Task<> addTerm(QString term, std::optional<QString> domainId = std::nullopt,
                          std::optional<QString> phoneticHint = std::nullopt);
    // A term already present (in any letter case) is refused with a warning.
    QCoro::Task<> addEntry(DictionaryEntry entry);
    // Every entry with the term, in any letter case; saves even when none matched.
    QCoro::Task<> removeEntry(QString term);
    // The first entry with the term switches on or off; none: nothing happens.
    QCoro::Task<> toggleEntry(QString term);
    QCoro::Task<> clear();
    // Appends the array's entries whose terms are new (also within the text),
    // saves, and returns how many were added. A text that does not read as an
    // array of entries adds nothing, saves nothing and returns 0.
    QCoro::Task<int> importFromJson(QString text);
    // The current list as indented JSON (no load first).
    QString exportToJson() const;
    // Puts `entry` in the place of the entry with `term`, keeping its place in
    // the list. False (nothing changes) when there is no such entry, or when
    // the new term names another entry.
    QCoro::Task<bool> replaceEntry(QString term, DictionaryEntry entry);

private:
    void _load();
    void _save();
    void _keepUnreadStoredValue();
    int _indexOf(const QString &term) const;

    std::shared_ptr<QSettings> m_preferences;
    QList<DictionaryEntry> m_entries;
    bool m_loaded = false;
    // The stored value of the last load when it did not fully read, until kept.
    std::optional<QVariant> m_unreadStoredValue;
};
