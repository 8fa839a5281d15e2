#pragma once

#include <QList>
#include <QString>

// Finds and replaces words and phrases as whole words, in any script and in
// any letter case. A phrase of several words also matches when the text has
// other white space between them ("jay  son", a line break).
//
// Whole words: the match neither starts right after nor ends right before a
// letter, mark, digit or "_" that would continue its word ("cad" is not found
// in "decade", "ohm" not in "ohms", "é" and "ω" continue a word as "e" does).
// Characters of scripts written without spaces (Chinese, Japanese, Thai) set
// no boundary of their own, so there a match may sit between any two of them.
namespace WordMatcher {

struct Span {
    qsizetype begin = 0;
    qsizetype end = 0;
};

// Every whole-word occurrence of `phrase` in `text`, left to right, not
// overlapping. An empty or blank phrase is found nowhere.
QList<Span> find(const QString &text, const QString &phrase);

// Replaces each whole-word occurrence of `heard` by `written` taken as it
// stands, with two exceptions that keep a correction from rewriting its own
// result: an occurrence that is part of a longer `written` already in the
// text ("amicus" inside "amicus curiae") stays, and so does one that differs
// from `written` only because `written` is in lower case ("Push" at the start
// of a sentence for "push"). True when the text changed.
bool replace(QString &text, const QString &heard, const QString &written);

} // namespace WordMatcher
