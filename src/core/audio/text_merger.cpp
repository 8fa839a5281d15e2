#include "text_merger.h"

#include "shared/utils/unicode_text.h"

#include <algorithm>

using UnicodeText::codePointAt;

namespace {

// How much a token counts towards an overlap: a word 2, one character of a
// script without spaces 1. So an exact overlap needs one word or two such
// characters, and a near overlap two words or four characters; a single
// shared character ("的", "の") is too common to mean a repeat.
int weight(const TextMerger::Token &token)
{
    return token.narrow ? 1 : 2;
}

constexpr int minExactWeight = 2;
constexpr int minNearWeight = 4;
// The near search looks this far into the end of the earlier text and the
// start of the later one: five words, or ten characters.
constexpr int nearWindowWeight = 10;

int weightOf(const QList<TextMerger::Token> &tokens, qsizetype first, qsizetype count)
{
    int sum = 0;
    for (qsizetype i = first; i < first + count; ++i)
        sum += weight(tokens.at(i));
    return sum;
}

// How many tokens from the front (or the back) fit in the near window.
qsizetype windowSize(const QList<TextMerger::Token> &tokens, bool fromBack)
{
    int sum = 0;
    qsizetype count = 0;
    while (count < tokens.size()) {
        const auto &token = tokens.at(fromBack ? tokens.size() - 1 - count : count);
        if (count > 0 && sum + weight(token) > nearWindowWeight)
            break;
        sum += weight(token);
        ++count;
    }
    return count;
}

bool sameKey(const TextMerger::Token &a, const TextMerger::Token &b)
{
    return a.key == b.key;
}

} // namespace

QList<TextMerger::Token> TextMerger::tokens(const QString &text)
{
    QList<Token> result;
    qsizetype i = 0;
    while (i < text.size()) {
        auto c = codePointAt(text, i);
        if (QChar::isSpace(c.value)) {
            i += c.size;
            continue;
        }
        const qsizetype begin = i;
        if (UnicodeText::isUnspacedScript(c.value)) {
            // One character with the marks that sit on it.
            i += c.size;
            while (i < text.size() && QChar::isMark((c = codePointAt(text, i)).value))
                i += c.size;
            result.append(
                Token{UnicodeText::comparisonKey(QStringView(text).mid(begin, i - begin)), begin, i, true});
            continue;
        }
        // A word: everything up to white space or a character of a script
        // without spaces. Punctuation alone is no token.
        while (i < text.size()) {
            c = codePointAt(text, i);
            if (QChar::isSpace(c.value) || UnicodeText::isUnspacedScript(c.value))
                break;
            i += c.size;
        }
        const QString key = UnicodeText::comparisonKey(QStringView(text).mid(begin, i - begin));
        if (!key.isEmpty())
            result.append(Token{key, begin, i, false});
    }
    return result;
}

QString TextMerger::_removeOverlap(const QString &previous, const QString &current) const
{
    if (previous.isEmpty())
        return current;
    if (current.trimmed().isEmpty())
        return QString();
    const QList<Token> a = tokens(previous);
    const QList<Token> b = tokens(current);
    if (a.isEmpty() || b.isEmpty())
        return current;

    // Where in `current` the repeat ends, if it has one.
    qsizetype cut = -1;
    // The longest run of tokens that ends the earlier text and starts the later one.
    for (qsizetype k = std::min(a.size(), b.size()); k >= 1 && cut < 0; --k) {
        if (std::equal(a.end() - k, a.end(), b.begin(), sameKey) && weightOf(b, 0, k) >= minExactWeight)
            cut = b.at(k - 1).end;
    }
    // A recogniser often hears the seam a little differently ("um starts at
    // noon" after "starts at noon"): accept the first long enough run of equal
    // tokens between the tail and the head, dropping what precedes it.
    if (cut < 0) {
        const qsizetype tailSize = windowSize(a, true);
        const qsizetype headSize = windowSize(b, false);
        const qsizetype tailStart = a.size() - tailSize;
        for (qsizetype i = 0; i < headSize && cut < 0; ++i) {
            for (qsizetype j = 0; j < tailSize && cut < 0; ++j) {
                qsizetype run = 0;
                while (i + run < headSize && j + run < tailSize &&
                       sameKey(b.at(i + run), a.at(tailStart + j + run)))
                    ++run;
                if (run > 0 && weightOf(b, i, run) >= minNearWeight)
                    cut = b.at(i + run - 1).end;
            }
        }
    }
    if (cut < 0)
        return current;

    // Punctuation after the repeat ("。" after "公园吧") is dropped when the
    // earlier text already ends with its own.
    const bool previousEndsInPunctuation = !previous.mid(a.last().end).trimmed().isEmpty();
    if (!previousEndsInPunctuation)
        return current.mid(cut);
    const auto next = std::find_if(b.begin(), b.end(), [cut](const Token &t) { return t.begin >= cut; });
    return next == b.end() ? QString() : current.mid(next->begin);
}

QString TextMerger::_join(const QString &left, const QString &right)
{
    if (right.trimmed().isEmpty())
        return left;
    if (left.isEmpty())
        return right.trimmed();
    // White space the later text has of its own is kept (and normalised later).
    if (right.front().isSpace())
        return left + right;
    const bool tight =
        UnicodeText::joinsWithoutSpace(UnicodeText::codePointBefore(left, left.size()).value) &&
        UnicodeText::joinsWithoutSpace(codePointAt(right, 0).value);
    return tight ? left + right : left + QLatin1Char(' ') + right;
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
        output = _join(output, _removeOverlap(ordered[i - 1].text.trimmed(), current));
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
    if (added.trimmed().isEmpty())
        return soFar.trimmed();
    return _join(soFar.trimmed(), added).simplified();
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
