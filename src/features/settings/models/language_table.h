#pragma once

#include <QList>
#include <QString>

// The recognition languages as the settings list them: "auto" first, then
// the 100 languages in the order shown (by English name, Lao after
// Lithuanian), each with its English name and its name in its own language.
struct LanguageRow {
    QString code;
    QString englishName;
    QString nativeName; // empty for "auto"
};

const QList<LanguageRow> &languageTable();

// One entry of the language drop-down.
struct LanguageChoice {
    QString value;
    QString label;

    bool operator==(const LanguageChoice &) const = default;
};

// "Auto-detect", then the system's language marked with " ★" (when
// `systemCode` names a row other than "auto"), then every other row once.
QList<LanguageChoice> languageChoices(const QString &systemCode);
