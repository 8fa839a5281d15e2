#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// The kinds of value a channel carries: none, booleans, integers, reals,
// texts, byte buffers, lists and maps with text keys, nested freely.
namespace ChannelValue {

// The value in its canonical form, or none when it (or anything inside it)
// is of another kind. A null of any kind becomes an invalid QVariant, int
// and qint64 stay as they are, QStringList becomes a QVariantList and
// QVariantHash a QVariantMap, so that both sides compare values alike.
std::optional<QVariant> encode(const QVariant &value);

// The name of the first kind in the value that a channel cannot carry, for
// error messages; empty when the value is fine.
QString unsupportedKind(const QVariant &value);

} // namespace ChannelValue
