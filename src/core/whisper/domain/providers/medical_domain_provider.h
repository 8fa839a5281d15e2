/*
 * Declares the built-in provider for the "medical" domain.
 */
#pragma once

#include "core/whisper/domain/providers/built_in_domain_provider.h"

// The "medical" domain.
class MedicalDomainProvider : public BuiltInDomainProvider {
public:
    MedicalDomainProvider();
};
