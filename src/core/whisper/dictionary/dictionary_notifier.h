#pragma once

#include "core/whisper/dictionary/user_dictionary.h"
#include "shared/registry/state_notifier.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// Publishes the window's dictionary entries. Owns no data: every operation
// goes to the UserDictionary and then publishes a fresh copy of its list.
class DictionaryNotifier : public StateNotifier<QList<DictionaryEntry>> {
public:
    explicit DictionaryNotifier(std::shared_ptr<UserDictionary> dictionary);

    // The start-up load: publishes the stored list once it is read.
    QCoro::Task<> load();

    QCoro::Task<> addTerm(QString term, std::optional<QString> domainId = std::nullopt,
                          std::optional<QString> phoneticHint = std::nullopt);
    QCoro::Task<> removeEntry(QString term);
    QCoro::Task<> toggleEntry(QString term);
    QCoro::Task<> clear();
    QCoro::Task<int> importFromJson(QString text);
    QCoro::Task<> reload();
    QCoro::Task<bool> replaceEntry(QString term, DictionaryEntry entry);

    // Straight through, nothing published.
    QString exportToJson() const { return m_dictionary->exportToJson(); }
    QString buildPromptForDomain(const QString &domainId) const
    {
        return m_dictionary->buildPromptForDomain(domainId);
    }

private:
    void _publish();

    std::shared_ptr<UserDictionary> m_dictionary;
};
