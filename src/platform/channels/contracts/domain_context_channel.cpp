/*
 * Writes and reads the domain suggestion. Absent entries are none on both sides. A reply of the
 * wrong shape or an entry of the wrong type throws AppException instead of giving none.
 */
#include "domain_context_channel.h"

namespace DomainContextChannel {

namespace {

std::optional<QString> optionalText(const QVariantMap &reply, const char *key)
{
    const QVariant value = reply.value(QLatin1String(key));
    // Only an absent or invalid entry reads as none.
    if (!value.isValid()) // missing or null
        return std::nullopt;
    // For a number under "appName" the message reads "... \"appName\" is a int, not a text".
    if (value.metaType().id() != QMetaType::QString)
        throw AppException(QStringLiteral("Domain suggestion: \"%1\" is a %2, not a text")
                               .arg(QLatin1String(key), QLatin1String(value.metaType().name())));
    return value.toString();
}

} // namespace

QVariant Suggestion::toVariant() const
{
    QVariantMap reply;
    // Only present texts are written, so reading the map back gives the same optionals.
    const auto put = [&reply](const char *key, const std::optional<QString> &value) {
        if (value)
            reply.insert(QLatin1String(key), *value);
    };
    put(Key::appName, appName);
    put(Key::bundleId, bundleId);
    put(Key::suggestedDomain, suggestedDomain);
    return reply;
}

std::optional<Suggestion> Suggestion::fromReply(const QVariant &reply)
{
    // An invalid reply counts as no answer; any other non-map throws below.
    if (!reply.isValid())
        return std::nullopt;
    if (reply.metaType().id() != QMetaType::QVariantMap)
        throw AppException(QStringLiteral("Domain suggestion: the reply is a %1, not a map")
                               .arg(QLatin1String(reply.metaType().name())));
    const QVariantMap map = reply.toMap();
    // In the order the application has always checked them.
    const std::optional<QString> bundleId = optionalText(map, Key::bundleId);
    const std::optional<QString> appName = optionalText(map, Key::appName);
    const std::optional<QString> suggestedDomain = optionalText(map, Key::suggestedDomain);
    return Suggestion{appName, bundleId, suggestedDomain};
}

} // namespace DomainContextChannel
