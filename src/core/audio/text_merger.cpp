#include "text_merger.h"

#include <algorithm>

namespace {

// The near search looks at this many words at the end of the earlier text
// and at the start of the later one.
constexpr qsizetype nearWindow = 5;
constexpr qsizetype minNearRun = 2;

QString wordsFrom(const QStringList &words, qsizetype first)
{
    return first >= words.size() ? QString() : words.mid(first).join(QLatin1Char(' '));
}

} // namespace

QStringList TextMerger::_words(const QString &text)
{
    QStringList words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool space = i == text.size() || text.at(i).isSpace();
        if (space && start >= 0) {
            words.append(text.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return words;
}

QString TextMerger::_cleanWord(const QString &word)
{
    QString result;
    result.reserve(word.size());
    for (const QChar c : word) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_')
            result.append(c);
        else if (u >= u'A' && u <= u'Z')
            result.append(QChar(u - u'A' + u'a'));
    }
    return result;
}

QStringList TextMerger::_cleanWords(const QStringList &words)
{
    QStringList result;
    result.reserve(words.size());
    for (const QString &word : words)
        result.append(_cleanWord(word));
    return result;
}

QString TextMerger::_removeOverlap(const QString &previous, const QString &current) const
{
    if (previous.isEmpty())
        return current;
    if (current.isEmpty())
        return QString();
    const QStringList previousWords = _words(previous);
    const QStringList currentWords = _words(current);
    if (previousWords.isEmpty())
        return current;
    if (currentWords.isEmpty())
        return QString();
    // Compared in cleaned form, each word cleaned once.
    const QStringList a = _cleanWords(previousWords);
    const QStringList b = _cleanWords(currentWords);

    // The longest run of words that ends the earlier text and starts the later one.
    for (qsizetype k = std::min(a.size(), b.size()); k >= 1; --k) {
        if (std::equal(a.end() - k, a.end(), b.begin()))
            return wordsFrom(currentWords, k);
    }

    // A recogniser often hears the seam a little differently ("um starts at
    // noon" after "starts at noon"): accept the first run of two or more equal
    // words between the tail and the head, dropping what precedes it.
    const QStringList tail = a.mid(a.size() - std::min(nearWindow, a.size()));
    const QStringList head = b.mid(0, std::min(nearWindow, b.size()));
    for (qsizetype i = 0; i < head.size(); ++i) {
        for (qsizetype j = 0; j < tail.size(); ++j) {
            qsizetype run = 0;
            while (i + run < head.size() && j + run < tail.size() && head[i + run] == tail[j + run])
                ++run;
            if (run >= minNearRun)
                return wordsFrom(currentWords, i + run);
        }
    }
    return current;
}

QString TextMerger::mergeChunks(const QList<ChunkTranscription> &chunks) const
{
    if (chunks.isEmpty())
        return QString();
    if (chunks.size() == 1)
        return chunks.first().text.trimmed();
    QList<ChunkTranscription> ordered = chunks;
    std::stable_sort(
        ordered.begin(), ordered.end(),
        [](const ChunkTranscription &x, const ChunkTranscription &y) { return x.index < y.index; });

    QString output = ordered.first().text.trimmed();
    for (qsizetype i = 1; i < ordered.size(); ++i) {
        const QString current = ordered[i].text.trimmed();
        if (current.isEmpty())
            continue;
        // Against the neighbour's own text: only neighbours share audio.
        const QString added = _removeOverlap(ordered[i - 1].text.trimmed(), current);
        if (!added.isEmpty())
            output += QLatin1Char(' ') + added;
    }
    return output.simplified();
}

QString TextMerger::merge(const QString &soFar, const QString &next) const
{
    if (soFar.isEmpty())
        return next.trimmed();
    if (next.isEmpty())
        return soFar.trimmed();
    const QString added = _removeOverlap(soFar, next);
    if (added.isEmpty())
        return soFar.trimmed();
    return (soFar.trimmed() + QLatin1Char(' ') + added).simplified();
}

double TextMerger::calculateAverageConfidence(const QList<ChunkTranscription> &chunks) const
{
    if (chunks.isEmpty())
        return 0.0;
    double sum = 0.0;
    for (const ChunkTranscription &chunk : chunks)
        sum += chunk.confidence;
    return sum / double(chunks.size());
}
