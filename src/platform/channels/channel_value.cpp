/*
 * Turns a QVariant into the canonical form a channel carries, by walking it recursively through
 * lists and maps. encode and unsupportedKind run the same walk: the first keeps the rebuilt value,
 * the second keeps only the name of the kind that stopped it. A failure at any depth ends the walk
 * at once, so nothing partial is returned.
 */
#include "channel_value.h"

#include <QVariantList>
#include <QVariantMap>

namespace ChannelValue {

namespace {

// Walks the value; on success fills `out`, on failure names the bad kind.
bool encodeInto(const QVariant &value, QVariant &out, QString &badKind)
{
    // An invalid value and a std::nullptr_t value both become an invalid QVariant; other null
    // values fall through to the type switch below.
    if (!value.isValid() || value.metaType().id() == QMetaType::Nullptr) {
        out = QVariant();
        return true;
    }
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        out = value;
        return true;
    // Flattened into a list of text variants, so that it compares equal to a QVariantList holding
    // the same texts.
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString &text : value.toStringList())
            list.append(text);
        out = list;
        return true;
    }
    case QMetaType::QVariantList: {
        QVariantList list;
        const QVariantList source = value.toList();
        list.reserve(source.size());
        for (const QVariant &item : source) {
            QVariant encoded;
            // The innermost failing call has already set badKind, so the first unsupported kind
            // met in walk order is the one reported.
            if (!encodeInto(item, encoded, badKind))
                return false;
            list.append(encoded);
        }
        out = list;
        return true;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap map;
        // One generic lambda serves both map kinds; a hash is rebuilt as a QVariantMap, whose keys
        // are kept sorted.
        const auto insertAll = [&](const auto &source) {
            for (auto it = source.cbegin(); it != source.cend(); ++it) {
                QVariant encoded;
                if (!encodeInto(it.value(), encoded, badKind))
                    return false;
                map.insert(it.key(), encoded);
            }
            return true;
        };
        const bool ok = value.metaType().id() == QMetaType::QVariantMap ? insertAll(value.toMap())
                                                                        : insertAll(value.toHash());
        if (!ok)
            return false;
        out = map;
        return true;
    }
    default:
        // The kind's own metatype name is reported; for a QDateTime it is "QDateTime".
        badKind = QString::fromLatin1(value.metaType().name());
        return false;
    }
}

} // namespace

std::optional<QVariant> encode(const QVariant &value)
{
    QVariant out;
    QString badKind;
    if (!encodeInto(value, out, badKind))
        return std::nullopt;
    return out;
}

QString unsupportedKind(const QVariant &value)
{
    QVariant out;
    QString badKind;
    // The rebuilt value is discarded; badKind stays empty when the walk succeeds.
    encodeInto(value, out, badKind);
    return badKind;
}

} // namespace ChannelValue
