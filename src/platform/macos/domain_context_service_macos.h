#pragma once

#include "core/whisper/domain/domain_context_service.h"
#include "platform/channels/contracts/domain_context_channel.h"
#include "platform/channels/method_channel.h"

#include <QVariant>

// DomainContextService over the host's domain-context channel (see DomainContextChannel).
class DomainContextServiceMacOS : public DomainContextService {
public:
    static constexpr auto channelName = DomainContextChannel::name;

    explicit DomainContextServiceMacOS(ChannelMessenger &messenger);

    // None when the host has nothing to suggest, reports an error (warning
    // "Failed to get domain suggestion: <message>") or has no handler (debug
    // line). A reply of the wrong shape (a map value that is not a text)
    // throws AppException to the caller.
    QCoro::Task<std::optional<DomainSuggestion>> getCurrentDomainSuggestion() override;

    // Reads the host's reply (DomainContextChannel::Suggestion). Throws
    // AppException for a reply of the wrong shape.
    static std::optional<DomainSuggestion> suggestionFromReply(const QVariant &reply);

private:
    MethodChannel m_channel;
};
