#pragma once

#include "platform/channels/contracts/channel_contract.h"

// "quillet/domain_context": the vocabulary domain that suits the application
// in front. The answer is none, or a Suggestion.
namespace DomainContextChannel {

inline constexpr char name[] = "quillet/domain_context";

enum class Method { getCurrentDomainSuggestion };
constexpr const char *channelOf(Method)
{
    return name;
}
constexpr auto wireTable(Method)
{
    return std::to_array<ChannelContract::WireName<Method>>({
        {Method::getCurrentDomainSuggestion, "getCurrentDomainSuggestion"},
    });
}

namespace Key {
inline constexpr char appName[] = "appName";
inline constexpr char bundleId[] = "bundleId";
inline constexpr char suggestedDomain[] = "suggestedDomain";
} // namespace Key

// A map of optional texts; a missing one is left out.
struct Suggestion {
    std::optional<QString> appName;
    std::optional<QString> bundleId;
    std::optional<QString> suggestedDomain;

    QVariant toVariant() const;
    // None for no answer; AppException for an answer that is not a map, or a
    // map value that is not a text.
    static std::optional<Suggestion> fromReply(const QVariant &reply);
};

} // namespace DomainContextChannel
