/*
 * Declares the general domain, which has no terms and no corrections.
 */
#pragma once

#include "core/whisper/domain/providers/built_in_domain_provider.h"

// The "general" domain.
class GeneralDomainProvider : public BuiltInDomainProvider {
public:
    GeneralDomainProvider();
};
