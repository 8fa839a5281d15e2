#pragma once

#include <QString>
#include <QStringView>

// Small Unicode helpers for comparing and matching words in any script.
// Positions are UTF-16 indexes; characters outside the Basic Multilingual
// Plane are taken as one code point.
namespace UnicodeText {

struct CodePoint {
    char32_t value = 0;
    qsizetype size = 0; // UTF-16 units: 1 or 2
};

// The code point that starts at `index` (a lone surrogate stands for itself).
CodePoint codePointAt(QStringView text, qsizetype index);
// The code point that ends just before `index`.
CodePoint codePointBefore(QStringView text, qsizetype index);

// Letters, combining marks (Devanagari vowel signs, Arabic and Hebrew
// points, Thai vowels), digits and "_".
bool isWordCharacter(char32_t c);
// Letters of the scripts written without spaces between words: Chinese,
// Japanese, Thai, Lao, Khmer, Myanmar.
bool isUnspacedScript(char32_t c);
// Letters of those scripts and the CJK punctuation and full-width forms
// written with them: two such characters meet without a space.
bool joinsWithoutSpace(char32_t c);

// The form in which two words are compared: compatibility-normalised (NFKC),
// case-folded, and reduced to its word characters.
QString comparisonKey(QStringView text);

} // namespace UnicodeText
