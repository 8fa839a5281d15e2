/*
 * Encodes the desktop's Support and ColorScheme, both as direct replies and as change events. A
 * change event is the reply map plus a "type" entry. Each fromChangeEvent therefore checks the
 * type and then reuses fromReply, which ignores the extra key. Every bool is read strictly through
 * boolIn.
 */
#include "desktop_channel.h"

namespace DesktopChannel {

namespace {

// Both the reply and the value must have the exact type: a number 1 or the text "true" gives none.
std::optional<bool> boolIn(const QVariant &reply, const char *key)
{
    const QVariant value = reply.toMap().value(QLatin1String(key));
    if (reply.metaType().id() != QMetaType::QVariantMap || value.metaType().id() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

} // namespace

QVariant Support::toVariant() const
{
    QVariantMap reply{{QLatin1String(Key::globalHotkeys), globalHotkeys},
                      {QLatin1String(Key::automaticPaste), automaticPaste}};
    // An empty insertion is left out; the reader turns a missing entry back into an empty text.
    if (!insertion.isEmpty())
        reply.insert(QLatin1String(Key::insertion), insertion);
    return reply;
}

std::optional<Support> Support::fromReply(const QVariant &reply)
{
    const std::optional<bool> hotkeys = boolIn(reply, Key::globalHotkeys);
    const std::optional<bool> paste = boolIn(reply, Key::automaticPaste);
    if (!hotkeys || !paste)
        return std::nullopt;
    const QVariant insertion = reply.toMap().value(QLatin1String(Key::insertion));
    // A non-text insertion does not reject the reply; it reads as empty.
    return Support{*hotkeys, *paste,
                   insertion.metaType().id() == QMetaType::QString ? insertion.toString() : QString()};
}

QVariant Support::toChangeEvent() const
{
    QVariantMap event = toVariant().toMap();
    // The type is added to the reply map, so the event holds every reply field.
    event.insert(QLatin1String(Key::type), QLatin1String(supportChangedType));
    return event;
}

std::optional<Support> Support::fromChangeEvent(const QVariant &event)
{
    // A non-map event has no type and gives none, as does an event of the other type.
    if (event.toMap().value(QLatin1String(Key::type)).toString() != QLatin1String(supportChangedType))
        return std::nullopt;
    return fromReply(event);
}

QVariant ColorScheme::toVariant() const
{
    return QVariantMap{{QLatin1String(Key::prefersDark), prefersDark}};
}

std::optional<ColorScheme> ColorScheme::fromReply(const QVariant &reply)
{
    const std::optional<bool> dark = boolIn(reply, Key::prefersDark);
    if (!dark)
        return std::nullopt;
    return ColorScheme{*dark};
}

QVariant ColorScheme::toChangeEvent() const
{
    QVariantMap event = toVariant().toMap();
    event.insert(QLatin1String(Key::type), QLatin1String(colorSchemeChangedType));
    return event;
}

// A support event gives none here because its type differs, even though it is a map.
std::optional<ColorScheme> ColorScheme::fromChangeEvent(const QVariant &event)
{
    if (event.toMap().value(QLatin1String(Key::type)).toString() != QLatin1String(colorSchemeChangedType))
        return std::nullopt;
    return fromReply(event);
}

} // namespace DesktopChannel
