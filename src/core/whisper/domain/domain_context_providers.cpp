/*
 * Supplies the registry's domain suggester: a DomainContextServiceMacOS built on the messenger
 * that channelMessengerProvider yields, dereferenced from its shared pointer.
 */
#include "domain_context_providers.h"

#include "platform/macos/channel_messenger_provider.h"
#include "platform/macos/domain_context_service_macos.h"

const Provider<std::shared_ptr<DomainContextService>> domainContextServiceProvider{
    "domainContextServiceProvider", [](Ref &ref) -> std::shared_ptr<DomainContextService> {
        return std::make_shared<DomainContextServiceMacOS>(*ref.watch(channelMessengerProvider));
    }};
