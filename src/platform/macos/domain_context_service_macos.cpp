#include "domain_context_service_macos.h"

#include "shared/utils/app_logger.h"

namespace {

std::optional<QString> optionalText(const QVariantMap &reply, const char *key)
{
    const QVariant value = reply.value(QLatin1String(key));
    if (!value.isValid()) // missing or null
        return std::nullopt;
    if (value.metaType().id() != QMetaType::QString)
        throw AppException(QStringLiteral("Domain suggestion: \"%1\" is a %2, not a text")
                               .arg(QLatin1String(key), QLatin1String(value.metaType().name())));
    return value.toString();
}

} // namespace

DomainContextServiceMacOS::DomainContextServiceMacOS(ChannelMessenger &messenger)
    : m_channel(QString::fromLatin1(channelName), messenger)
{}

std::optional<DomainSuggestion> DomainContextServiceMacOS::suggestionFromReply(const QVariant &reply)
{
    if (!reply.isValid())
        return std::nullopt;
    if (reply.metaType().id() != QMetaType::QVariantMap)
        throw AppException(QStringLiteral("Domain suggestion: the reply is a %1, not a map")
                               .arg(QLatin1String(reply.metaType().name())));
    const QVariantMap map = reply.toMap();
    optionalText(map, "bundleId"); // checked, not kept
    DomainSuggestion suggestion;
    suggestion.appName = optionalText(map, "appName");
    suggestion.suggestedDomain = optionalText(map, "suggestedDomain");
    return suggestion;
}

QCoro::Task<std::optional<DomainSuggestion>> DomainContextServiceMacOS::getCurrentDomainSuggestion()
{
    QVariant reply;
    // No co_return inside the handlers (g++ 12 coroutine bugs around catch blocks).
    bool answered = false;
    try {
        QCoro::Task<QVariant> asking = m_channel.invokeMethod(QStringLiteral("getCurrentDomainSuggestion"));
        reply = co_await asking;
        answered = true;
    } catch (const PlatformException &error) {
        AppLogger::warning(QStringLiteral("Failed to get domain suggestion: ") + error.message());
    } catch (const MissingPluginException &) {
        AppLogger::debug(QStringLiteral("Domain context not available on this platform"));
    }
    if (!answered)
        co_return std::nullopt;
    co_return suggestionFromReply(reply);
}
