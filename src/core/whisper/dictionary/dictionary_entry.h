#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One word or phrase of the user's dictionary. Entries are named by their
// term compared case-insensitively: API, Api and api are the same entry.
struct DictionaryEntry {
    QString term;
    std::optional<QString> phoneticHint; // how it sounds, "jay-son"
    std::optional<QString> domainId;     // none: every domain
    bool isEnabled = true;
    // Local time, or UTC for an imported time that carried a zone.
    QDateTime createdAt;

    // createdAt takes no part.
    bool operator==(const DictionaryEntry &other) const;

    // The same entry switched on or off; everything else, createdAt too, kept.
    DictionaryEntry toggled() const;

    bool hasTerm(const QString &other) const { return term.toLower() == other.toLower(); }

    // "DictionaryEntry(term: ..., phoneticHint: ..., domainId: ..., isEnabled: ..., createdAt: ...)".
    QString toString() const;

    // Throws AppException when the object breaks the reading rules: "term" a
    // text; "phoneticHint"/"domainId" a text, null or missing; "isEnabled" a
    // boolean, null or missing (then true); "createdAt" an ISO-8601 date-time.
    static DictionaryEntry fromJson(const QJsonObject &object);
};

size_t qHash(const DictionaryEntry &entry, size_t seed = 0);

namespace DictionaryJson {

// "2024-01-15T10:30:00.000", and a final "Z" for a UTC time.
QString formatTimestamp(const QDateTime &time);
// ISO-8601 date-time: a date ("2024-01-15" or "20240115"), optionally " " or
// "T" and a time with optional seconds and fraction, optionally "Z" or an
// offset. Without a zone the time is local; with one it is returned in UTC.
// None when the text is not such a date-time.
std::optional<QDateTime> parseTimestamp(const QString &text);

// The JSON array of the entries, keys in field order: compact (the stored
// form) or indented by two spaces per level (the exported form).
QString encode(const QList<DictionaryEntry> &entries, bool indented);
// Throws AppException when the text is not a JSON array of entry objects.
QList<DictionaryEntry> decode(const QString &text);

// A stored list read element by element.
struct ReadableEntries {
    QList<DictionaryEntry> entries; // the elements that read, in order
    QStringList skipped;            // for each element that did not: its position and why
};
// Throws AppException only when the text is not a JSON array; an element that
// breaks the reading rules is skipped and named in `skipped`.
ReadableEntries decodeReadable(const QString &text);

} // namespace DictionaryJson
