#pragma once

#include "core/whisper/domain/domain_suggestion.h"
#include "platform/channels/channel_messenger.h"
#include "platform/channels/contracts/domain_context_channel.h"
#include "platform/channels/method_channel.h"

#include <QCoro/QCoroTask>

#include <optional>

// Asks the native host which vocabulary domain suits the application in front
// (see DomainContextChannel). Keeps nothing between calls.
class DomainContextService {
public:
    static constexpr auto channelName = DomainContextChannel::name;

    explicit DomainContextService(ChannelMessenger &messenger = ChannelMessenger::instance());
    virtual ~DomainContextService() = default;
    DomainContextService(const DomainContextService &) = delete;
    DomainContextService &operator=(const DomainContextService &) = delete;

    // The single instance on the process-wide messenger, made on first use.
    static DomainContextService &instance();

    // None when the host has nothing to suggest, reports an error (warning
    // "Failed to get domain suggestion: <message>") or has no handler (debug
    // line). A reply of the wrong shape (a map value that is not a text)
    // throws AppException to the caller.
    virtual QCoro::Task<std::optional<DomainSuggestion>> getCurrentDomainSuggestion();

    // Reads the host's reply (DomainContextChannel::Suggestion). Throws
    // AppException for a reply of the wrong shape.
    static std::optional<DomainSuggestion> suggestionFromReply(const QVariant &reply);

private:
    MethodChannel m_channel;
};
