/*
 * Turns the host's domain-context reply into a DomainSuggestion. getCurrentDomainSuggestion
 * invokes the channel once and maps a host error or a missing handler to none, each with its log
 * line. Any reply it gets goes to suggestionFromReply, which parses it through
 * DomainContextChannel::Suggestion and copies only the app name and the suggested domain.
 */
#include "domain_context_service_macos.h"

#include "shared/utils/app_logger.h"

DomainContextServiceMacOS::DomainContextServiceMacOS(ChannelMessenger &messenger)
    : m_channel(QString::fromLatin1(channelName), messenger)
{}

std::optional<DomainSuggestion> DomainContextServiceMacOS::suggestionFromReply(const QVariant &reply)
{
    const std::optional<DomainContextChannel::Suggestion> answer =
        DomainContextChannel::Suggestion::fromReply(reply);
    if (!answer)
        return std::nullopt;
    DomainSuggestion suggestion; // the bundle id is checked, not kept
    suggestion.appName = answer->appName;
    suggestion.suggestedDomain = answer->suggestedDomain;
    return suggestion;
}

QCoro::Task<std::optional<DomainSuggestion>> DomainContextServiceMacOS::getCurrentDomainSuggestion()
{
    QVariant reply;
    // No co_return inside the handlers (g++ 12 coroutine bugs around catch blocks).
    bool answered = false;
    try {
        QCoro::Task<QVariant> asking =
            m_channel.invoke(DomainContextChannel::Method::getCurrentDomainSuggestion);
        reply = co_await asking;
        // Set only after the await returns, so a throw caught by either handler leaves it false
        // and the function ends in none instead of parsing an empty reply.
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
