/*
 * Converts dictionary entries to and from JSON text. Reading goes through fromJson's per-field
 * rules and a local ISO-8601 timestamp parser. Writing is hand-built so that keys stay in field
 * order, and each string is escaped by Qt's JSON writer. Equality and qHash both ignore createdAt,
 * so equal entries hash alike. decodeReadable collects per-element failures, and decode turns the
 * first of them into an exception.
 */
#include "dictionary_entry.h"

#include "shared/utils/app_exception.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

// Qt escapes a string only as a JSON value, so the text is wrapped in a one-element array and the
// enclosing brackets are cut off. The quotes stay: a"b becomes "a\"b".
QString jsonString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2)); // drop the brackets
}

// Uses the same array wrap for any JSON value, so an error message shows the offending value as
// JSON, e.g. 42 or {"a":1}.
QString jsonText(const QJsonValue &value)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

// Only builds the exception; the caller decides to throw it. The message names the key, the
// expected type and the value found.
AppException wrongType(const char *key, const char *expected, const QJsonValue &value)
{
    return AppException(QStringLiteral("Invalid dictionary entry: \"%1\" must be %2, found %3")
                            .arg(QLatin1String(key), QLatin1String(expected), jsonText(value)));
}

// A missing member and a null one both give none. Any other non-string, e.g. 5, throws.
std::optional<QString> optionalText(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw wrongType(key, "a string or null", value);
    return value.toString();
}

// None is written as JSON null, and a present text is written as a quoted JSON string, even when
// it is empty.
QString optionalJson(const std::optional<QString> &value)
{
    return value ? jsonString(*value) : QStringLiteral("null");
}

// The object's members, in field order, as "key": value texts.
QList<std::pair<QString, QString>> members(const DictionaryEntry &entry)
{
    // createdAt is written by formatTimestamp, a form that parseTimestamp accepts when the list is
    // read back.
    return {
        {QStringLiteral("term"), jsonString(entry.term)},
        {QStringLiteral("phoneticHint"), optionalJson(entry.phoneticHint)},
        {QStringLiteral("domainId"), optionalJson(entry.domainId)},
        {QStringLiteral("isEnabled"), entry.isEnabled ? QStringLiteral("true") : QStringLiteral("false")},
        {QStringLiteral("createdAt"), jsonString(DictionaryJson::formatTimestamp(entry.createdAt))},
    };
}

} // namespace

// The term is compared exactly here, so "API" and "api" are unequal even though hasTerm treats
// them as the same entry.
bool DictionaryEntry::operator==(const DictionaryEntry &other) const
{
    return term == other.term && phoneticHint == other.phoneticHint && domainId == other.domainId &&
           isEnabled == other.isEnabled;
}

DictionaryEntry DictionaryEntry::toggled() const
{
    DictionaryEntry copy = *this;
    copy.isEnabled = !isEnabled;
    return copy;
}

// Meant for logs: the term is unquoted, none prints as null, a space separates date and time, and
// a UTC time gets a final Z.
QString DictionaryEntry::toString() const
{
    const auto text = [](const std::optional<QString> &value) {
        return value ? *value : QStringLiteral("null");
    };
    QString time = createdAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (createdAt.timeSpec() == Qt::UTC)
        time += QLatin1Char('Z');
    return QStringLiteral(
               "DictionaryEntry(term: %1, phoneticHint: %2, domainId: %3, isEnabled: %4, createdAt: %5)")
        .arg(term, text(phoneticHint), text(domainId),
             isEnabled ? QStringLiteral("true") : QStringLiteral("false"), time);
}

// Fields are checked in order, term first. An object with nothing valid in it is therefore
// reported for "term".
DictionaryEntry DictionaryEntry::fromJson(const QJsonObject &object)
{
    DictionaryEntry entry;
    const QJsonValue term = object.value(QStringLiteral("term"));
    if (!term.isString())
        throw wrongType("term", "a string", term);
    entry.term = term.toString();
    entry.phoneticHint = optionalText(object, "phoneticHint");
    entry.domainId = optionalText(object, "domainId");
    const QJsonValue enabled = object.value(QStringLiteral("isEnabled"));
    // A missing or null isEnabled means enabled; any other non-boolean, e.g. "yes", throws.
    if (enabled.isUndefined() || enabled.isNull())
        entry.isEnabled = true;
    else if (enabled.isBool())
        entry.isEnabled = enabled.toBool();
    else
        throw wrongType("isEnabled", "a boolean or null", enabled);
    const QJsonValue created = object.value(QStringLiteral("createdAt"));
    if (!created.isString())
        throw wrongType("createdAt", "a string", created);
    // A text shaped like a date but naming no real one, e.g. 2024-02-30, also ends here as none
    // and throws.
    const auto time = DictionaryJson::parseTimestamp(created.toString());
    if (!time)
        throw AppException(QStringLiteral("Invalid dictionary entry: \"createdAt\" is not a date-time: ") +
                           created.toString());
    entry.createdAt = *time;
    return entry;
}

// The has_value flags are hashed next to the texts, so none and an empty hint hash apart. The
// hashed fields are exactly those operator== compares, which keeps equal entries' hashes equal.
size_t qHash(const DictionaryEntry &entry, size_t seed)
{
    return qHashMulti(seed, entry.term, entry.phoneticHint.value_or(QString()),
                      entry.phoneticHint.has_value(), entry.domainId.value_or(QString()),
                      entry.domainId.has_value(), entry.isEnabled);
}

namespace DictionaryJson {

// Milliseconds are always three digits. Only a UTC time is marked with Z; any other time is
// written as its wall-clock value.
QString formatTimestamp(const QDateTime &time)
{
    const QString text = time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    return time.timeSpec() == Qt::UTC ? text + QLatin1Char('Z') : text;
}

std::optional<QDateTime> parseTimestamp(const QString &text)
{
    // The groups are: 1-3 the date, 4-6 the time, 7 the fraction, 8 the whole zone, 9 the offset
    // sign, 10-11 the offset hours and minutes.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&](int group) {
        // An absent group counts as 0, so "2024-01-15" alone parses as local midnight.
        return match.captured(group).isEmpty() ? 0 : match.captured(group).toInt();
    };
    // A fraction of "5" is padded to 500 ms, and "123456" is cut to 123 ms.
    const QDate date(number(1), number(2), number(3));
    // Fractions finer than a millisecond are dropped.
    const int milliseconds = match.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime clock(number(4), number(5), number(6), milliseconds);
    // Out-of-range fields, such as month 13 or hour 24, make QDate or QTime invalid and give none.
    if (!date.isValid() || !clock.isValid())
        return std::nullopt;
    if (match.captured(8).isEmpty()) {
        const QDateTime local(date, clock, Qt::LocalTime);
        // A wall-clock time skipped by a daylight-saving change does not exist.
        if (!local.isValid())
            return std::nullopt;
        return local;
    }
    // A bare Z fills group 8 but leaves group 9 empty, so the clock is taken as UTC unchanged.
    QDateTime utc(date, clock, Qt::UTC);
    if (!match.captured(9).isEmpty()) {
        // Subtracting the offset gives UTC. "10:30+05:30" has offsetMinutes 330 and sign +1, so
        // the result is 05:00 UTC; a "-" offset adds instead.
        const int offsetMinutes = number(10) * 60 + number(11);
        const int sign = match.captured(9) == QLatin1String("-") ? -1 : 1;
        utc = utc.addSecs(-sign * offsetMinutes * 60);
    }
    return utc;
}

QString encode(const QList<DictionaryEntry> &entries, bool indented)
{
    // Both forms write an empty list the same way.
    if (entries.isEmpty())
        return QStringLiteral("[]");
    // Written by hand: QJsonObject sorts its keys.
    QStringList objects;
    for (const DictionaryEntry &entry : entries) {
        QStringList fields;
        for (const auto &[key, value] : members(entry))
            fields.append(jsonString(key) + (indented ? QStringLiteral(": ") : QStringLiteral(":")) + value);
        // An indented object puts each member on its own line, four spaces in, with the braces two
        // spaces in. A compact object has no whitespace at all.
        objects.append(indented ? QStringLiteral("  {\n    ") + fields.join(QStringLiteral(",\n    ")) +
                                      QStringLiteral("\n  }")
                                : QLatin1Char('{') + fields.join(QLatin1Char(',')) + QLatin1Char('}'));
    }
    return indented ? QStringLiteral("[\n") + objects.join(QStringLiteral(",\n")) + QStringLiteral("\n]")
                    : QLatin1Char('[') + objects.join(QLatin1Char(',')) + QLatin1Char(']');
}

// All or nothing: the first skipped element's reason, including its "Entry i of n:" prefix, is
// thrown, and no partial list is returned.
QList<DictionaryEntry> decode(const QString &text)
{
    ReadableEntries read = decodeReadable(text);
    if (!read.skipped.isEmpty())
        throw AppException(read.skipped.first());
    return read.entries;
}

ReadableEntries decodeReadable(const QString &text)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    // Only a text that fails as a whole throws: not JSON, or JSON that is not an array.
    if (parseError.error != QJsonParseError::NoError)
        throw AppException(QStringLiteral("The dictionary is not JSON: ") + parseError.errorString());
    if (!document.isArray())
        throw AppException(QStringLiteral("The dictionary is not a JSON array"));
    ReadableEntries read;
    const QJsonArray elements = document.array();
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const QJsonValue element = elements.at(i);
        // Positions are 1-based and include the total count, e.g. "Entry 3 of 10: ".
        const QString position = QStringLiteral("Entry %1 of %2: ").arg(i + 1).arg(elements.size());
        if (!element.isObject()) {
            read.skipped.append(position + QStringLiteral("Invalid dictionary entry: not an object: ") +
                                jsonText(element));
            continue;
        }
        // The AppException that fromJson throws for a broken element becomes a skipped reason, and
        // reading goes on with the next element.
        try {
            read.entries.append(DictionaryEntry::fromJson(element.toObject()));
        } catch (const AppException &error) {
            read.skipped.append(position + error.message());
        }
    }
    return read;
}

} // namespace DictionaryJson
