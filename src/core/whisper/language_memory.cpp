/*
 * Keeps one remembered language behind a mutex taken by every read and write. remember keeps a
 * non-empty language detected at least reuseFrom likely and otherwise clears it, and doubts
 * ignores runs without text.
 */
#include "language_memory.h"

std::optional<QString> LanguageMemory::reusable() const
{
    std::lock_guard lock(m_mutex);
    return m_language;
}

void LanguageMemory::remember(const QString &language, float probability)
{
    std::lock_guard lock(m_mutex);
    if (!language.isEmpty() && probability >= reuseFrom)
        m_language = language;
    else
        m_language.reset();
}

void LanguageMemory::forget()
{
    std::lock_guard lock(m_mutex);
    m_language.reset();
}

bool LanguageMemory::doubts(const RunFigures &figures)
{
    // Silence has no language to get wrong.
    if (!figures.hasText)
        return false;
    return figures.meanLogProbability < doubtfulLogProbability ||
           figures.noSpeechProbability > doubtfulNoSpeech;
}
