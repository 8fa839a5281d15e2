#pragma once

#include "core/whisper/domain/domain_context_service.h"
#include "platform/channels/method_channel.h"

#include <QVariant>

// DomainContextService over the host's "quillet/domain_context" channel.
class DomainContextServiceMacOS : public DomainContextService {
public:
    static constexpr auto channelName = "quillet/domain_context";

    explicit DomainContextServiceMacOS(ChannelMessenger &messenger);

    // None when the host has nothing to suggest, reports an error (warning
    // "Failed to get domain suggestion: <message>") or has no handler (debug
    // line). A reply of the wrong shape (a map value that is not a text)
    // throws AppException to the caller.
    QCoro::Task<std::optional<DomainSuggestion>> getCurrentDomainSuggestion() override;

    // Reads the host's reply: none, or a map with the optional texts
    // "bundleId", "appName" and "suggestedDomain". Throws AppException otherwise.
    static std::optional<DomainSuggestion> suggestionFromReply(const QVariant &reply);

private:
    MethodChannel m_channel;
};
