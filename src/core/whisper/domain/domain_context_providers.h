#pragma once

#include "core/whisper/domain/domain_context_service.h"
#include "shared/registry/registry.h"

#include <memory>

// The one domain suggester (DomainContextServiceMacOS).
extern const Provider<std::shared_ptr<DomainContextService>> domainContextServiceProvider;
