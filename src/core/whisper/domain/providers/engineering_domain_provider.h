/*
 * Declares the engineering domain, whose data lives in its source table.
 */
#pragma once

#include "core/whisper/domain/providers/built_in_domain_provider.h"

// The "engineering" domain.
class EngineeringDomainProvider : public BuiltInDomainProvider {
public:
    EngineeringDomainProvider();
};
