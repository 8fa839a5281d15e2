/*
 * Declares the built-in provider for the "software" domain.
 */
#pragma once

#include "core/whisper/domain/providers/built_in_domain_provider.h"

// The "software" domain.
class SoftwareDomainProvider : public BuiltInDomainProvider {
public:
    SoftwareDomainProvider();
};
