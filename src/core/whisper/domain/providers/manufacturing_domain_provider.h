/*
 * Declares the built-in provider for the "manufacturing" domain.
 */
#pragma once

#include "core/whisper/domain/providers/built_in_domain_provider.h"

// The "manufacturing" domain.
class ManufacturingDomainProvider : public BuiltInDomainProvider {
public:
    ManufacturingDomainProvider();
};
