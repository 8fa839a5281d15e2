/*
 * Implements whole-word find and replace. patternFor builds one case-insensitive regular
 * expression per phrase, letting any run of white space stand between its words. find runs that
 * expression repeatedly from a moving offset and keeps only matches that isWholeWord accepts.
 * replace runs find twice on the unchanged input, once for the heard form and once for the written
 * form. It then rebuilds the text in one left-to-right pass, skipping occurrences that would
 * rewrite a correction's own result.
 */
#include "word_matcher.h"

#include "shared/utils/unicode_text.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

using UnicodeText::codePointAt;
using UnicodeText::codePointBefore;

// Two neighbouring characters belong to one word.
bool continuesWord(char32_t a, char32_t b)
{
    // Unspaced-script characters never join a word here, so a match between two Chinese characters
    // passes the boundary test.
    return UnicodeText::isWordCharacter(a) && UnicodeText::isWordCharacter(b) &&
           !UnicodeText::isUnspacedScript(a) && !UnicodeText::isUnspacedScript(b);
}

bool isWholeWord(const QString &text, qsizetype begin, qsizetype end)
{
    // Each edge compares the code point just outside the match with the one just inside it. Either
    // edge may sit at the text's ends, which count as boundaries.
    if (begin > 0 && continuesWord(codePointBefore(text, begin).value, codePointAt(text, begin).value))
        return false;
    if (end < text.size() && continuesWord(codePointBefore(text, end).value, codePointAt(text, end).value))
        return false;
    return true;
}

// The phrase literally, word by word, any white space between its words.
QRegularExpression patternFor(const QString &phrase)
{
    // Static, so the splitting expression is compiled once for the process.
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    // SkipEmptyParts drops blanks at the ends: " jay son " gives ["jay", "son"], hence the pattern
    // jay\s+son.
    QStringList words = phrase.split(whiteSpace, Qt::SkipEmptyParts);
    for (QString &word : words)
        word = QRegularExpression::escape(word);
    return QRegularExpression(words.join(QStringLiteral("\\s+")),
                              QRegularExpression::CaseInsensitiveOption |
                                  QRegularExpression::UseUnicodePropertiesOption);
}

bool hasUpperCase(const QString &text)
{
    // Lower-casing changes the text only if it holds an upper-case letter: "npm" gives false,
    // "Vite" gives true.
    return text != text.toLower();
}

} // namespace

namespace WordMatcher {

QList<Span> find(const QString &text, const QString &phrase)
{
    QList<Span> spans;
    // A blank phrase would split into no words and give an empty pattern that matches everywhere
    // with zero width.
    if (phrase.trimmed().isEmpty() || text.isEmpty())
        return spans;
    const QRegularExpression pattern = patternFor(phrase);
    qsizetype offset = 0;
    while (offset < text.size()) {
        const QRegularExpressionMatch match = pattern.match(text, offset);
        if (!match.hasMatch())
            break;
        const qsizetype begin = match.capturedStart();
        const qsizetype end = match.capturedEnd();
        if (isWholeWord(text, begin, end)) {
            spans.append({begin, end});
            // Continuing from the match's end keeps the spans from overlapping. Every word is
            // non-empty, so each match is at least one character long and the loop always
            // advances.
            offset = end;
        } else {
            // Try again one character further: "cad cad" inside "decad cad".
            offset = begin + codePointAt(text, begin).size;
        }
    }
    return spans;
}

bool replace(QString &text, const QString &heard, const QString &written)
{
    const QList<Span> matches = find(text, heard);
    if (matches.isEmpty())
        return false;
    // Both lists come from the original text, so spans stay valid while the result is built
    // separately.
    const QList<Span> alreadyWritten = find(text, written);
    const bool lowerCaseOnly = !hasUpperCase(written);

    QString result;
    result.reserve(text.size());
    qsizetype copied = 0;
    bool changed = false;
    for (const Span &match : matches) {
        const bool insideWritten =
            std::any_of(alreadyWritten.begin(), alreadyWritten.end(), [&](const Span &w) {
                // The containment must be strictly longer. With heard "amicus" and written "amicus
                // curiae", the span [0,6) inside [0,13) is skipped. An equal-length span is
                // instead caught by found == written below.
                return w.begin <= match.begin && match.end <= w.end &&
                       w.end - w.begin > match.end - match.begin;
            });
        const QStringView found = QStringView(text).mid(match.begin, match.end - match.begin);
        // With written "push" and found "Push", the two are equal ignoring case and written has no
        // capitals, so "Push" stays.
        const bool onlyLowersCase = lowerCaseOnly && found.compare(written, Qt::CaseInsensitive) == 0;
        if (insideWritten || onlyLowersCase || found == written)
            continue;
        // Copies the untouched gap between the previous replacement and this match.
        result += QStringView(text).mid(copied, match.begin - copied);
        result += written;
        copied = match.end;
        changed = true;
    }
    // When every match was skipped, the text is left exactly as it was and false is returned.
    if (!changed)
        return false;
    result += QStringView(text).mid(copied);
    text = result;
    return true;
}

} // namespace WordMatcher
