/*
 * Forwards each dictionary operation to the shared UserDictionary and, once its task completes,
 * publishes the dictionary's list as the new state. Listeners therefore see a change only after it
 * has been applied, and saved where the operation saves. The state stays the empty list given at
 * construction until load finishes.
 */
#include "dictionary_notifier.h"

DictionaryNotifier::DictionaryNotifier(std::shared_ptr<UserDictionary> dictionary)
    : StateNotifier<QList<DictionaryEntry>>({})
    , m_dictionary(std::move(dictionary))
{}

// Copies the dictionary's current list into the notifier's state, whether or not the operation
// changed it.
void DictionaryNotifier::_publish()
{
    setState(m_dictionary->entries());
}

QCoro::Task<> DictionaryNotifier::load()
{
    co_await m_dictionary->load();
    _publish();
}

QCoro::Task<> DictionaryNotifier::addTerm(QString term, std::optional<QString> domainId,
                                          std::optional<QString> phoneticHint)
{
    co_await m_dictionary->addTerm(std::move(term), std::move(domainId), std::move(phoneticHint));
    _publish();
}

QCoro::Task<> DictionaryNotifier::removeEntry(QString term)
{
    co_await m_dictionary->removeEntry(std::move(term));
    _publish();
}

QCoro::Task<> DictionaryNotifier::toggleEntry(QString term)
{
    co_await m_dictionary->toggleEntry(std::move(term));
    _publish();
}

QCoro::Task<> DictionaryNotifier::clear()
{
    co_await m_dictionary->clear();
    _publish();
}

QCoro::Task<int> DictionaryNotifier::importFromJson(QString text)
{
    const int added = co_await m_dictionary->importFromJson(std::move(text));
    _publish();
    co_return added;
}

QCoro::Task<> DictionaryNotifier::reload()
{
    co_await m_dictionary->reload();
    _publish();
}

// Publishes even when the replacement was refused; the list is then unchanged, so the new state
// equals the old one.
QCoro::Task<bool> DictionaryNotifier::replaceEntry(QString term, DictionaryEntry entry)
{
    QCoro::Task<bool> replacing = m_dictionary->replaceEntry(std::move(term), std::move(entry));
    const bool replaced = co_await replacing;
    _publish();
    co_return replaced;
}
