/*
 * Declares the built-in provider for the "legal" domain.
 */
#pragma once

#include "core/whisper/domain/providers/built_in_domain_provider.h"

// The "legal" domain.
class LegalDomainProvider : public BuiltInDomainProvider {
public:
    LegalDomainProvider();
};
