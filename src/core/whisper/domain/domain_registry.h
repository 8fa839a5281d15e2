#pragma once

#include "core/whisper/domain/domain_provider.h"

#include <QList>

#include <memory>

// The vocabulary domains of this UI instance, in registration order. It starts
// with the general domain alone, is filled once at start-up on the UI thread
// and never shrinks.
class DomainRegistry {
public:
    DomainRegistry() = delete;

    // Appends the provider unless one with the same id is registered already:
    // the first registration of an id wins. (Not "register": a C++ keyword.)
    static void registerProvider(std::shared_ptr<const DomainProvider> provider);
    static void registerAll(const QList<std::shared_ptr<const DomainProvider>> &providers);

    // Exact, case-sensitive match; null for an id that names no domain.
    static std::shared_ptr<const DomainProvider> getProvider(const QString &domainId);

    static QList<std::shared_ptr<const DomainProvider>> providers();
};
