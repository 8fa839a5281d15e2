/*
 * Implements the code-point readers and script tests. comparisonKey combines them, walking the
 * normalised text one code point at a time and keeping only word characters.
 */
#include "unicode_text.h"

namespace UnicodeText {

CodePoint codePointAt(QStringView text, qsizetype index)
{
    const QChar first = text.at(index);
    // A high surrogate with no low surrogate after it is returned as a single unit.
    if (first.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate())
        return {QChar::surrogateToUcs4(first, text.at(index + 1)), 2};
    return {first.unicode(), 1};
}

CodePoint codePointBefore(QStringView text, qsizetype index)
{
    // Needs index of at least 1. A pair is read only when index is at least 2, leaving room for
    // its high half.
    const QChar last = text.at(index - 1);
    if (last.isLowSurrogate() && index >= 2 && text.at(index - 2).isHighSurrogate())
        return {QChar::surrogateToUcs4(text.at(index - 2), last), 2};
    return {last.unicode(), 1};
}

bool isWordCharacter(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::isMark(c) || c == U'_';
}

bool isUnspacedScript(char32_t c)
{
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Khmer:
    case QChar::Script_Myanmar:
        // Within these scripts only letters, digits and marks count, not their punctuation.
        return QChar::isLetterOrNumber(c) || QChar::isMark(c);
    default:
        // The kana length mark and iteration marks belong to both kana scripts.
        return c == U'\u30FC' || c == U'\u3005' || c == U'\u309D' || c == U'\u309E' || c == U'\u30FD' ||
               c == U'\u30FE';
    }
}

bool joinsWithoutSpace(char32_t c)
{
    const bool cjkPunctuation = c >= U'\u3000' && c <= U'\u303F';
    const bool kanaMarks = c >= U'\u30FB' && c <= U'\u30FE';
    const bool fullWidthForms = c >= U'\uFF00' && c <= U'\uFF65';
    // The ideographic space, U+3000, falls inside the punctuation range, and this test excludes
    // it.
    return (isUnspacedScript(c) || cjkPunctuation || kanaMarks || fullWidthForms) && !QChar::isSpace(c);
}

QString comparisonKey(QStringView text)
{
    // NFKC runs first, so full-width and compatibility forms become plain ones before folding;
    // "Ｈｅｌｌｏ!" gives "hello".
    const QString folded = text.toString().normalized(QString::NormalizationForm_KC).toCaseFolded();
    QString key;
    key.reserve(folded.size());
    for (qsizetype i = 0; i < folded.size();) {
        const CodePoint c = codePointAt(folded, i);
        if (isWordCharacter(c.value))
            key.append(folded.mid(i, c.size));
        i += c.size;
    }
    return key;
}

} // namespace UnicodeText
