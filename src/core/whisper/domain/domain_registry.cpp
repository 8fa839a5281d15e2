/*
 * Keeps the domain list in one function-local static that starts out holding the general provider.
 * Entries are only appended, so general stays first, and lookups walk the list in registration
 * order.
 */
#include "domain_registry.h"

#include "core/whisper/domain/providers/general_domain_provider.h"

namespace {

QList<std::shared_ptr<const DomainProvider>> &registered()
{
    static QList<std::shared_ptr<const DomainProvider>> providers{
        std::make_shared<const GeneralDomainProvider>()};
    return providers;
}

} // namespace

void DomainRegistry::registerProvider(std::shared_ptr<const DomainProvider> provider)
{
    // A null provider, or one whose id is already present, is dropped silently. Registering
    // another "general" therefore keeps the built-in one.
    if (!provider || getProvider(provider->domainId()))
        return;
    registered().append(std::move(provider));
}

void DomainRegistry::registerAll(const QList<std::shared_ptr<const DomainProvider>> &providers)
{
    for (const auto &provider : providers)
        registerProvider(provider);
}

std::shared_ptr<const DomainProvider> DomainRegistry::getProvider(const QString &domainId)
{
    for (const auto &provider : registered()) {
        if (provider->domainId() == domainId)
            return provider;
    }
    return nullptr;
}

QList<std::shared_ptr<const DomainProvider>> DomainRegistry::providers()
{
    // Hands out a copy of the list, so callers cannot change the registry through it.
    return registered();
}
