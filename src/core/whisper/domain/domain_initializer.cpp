/*
 * Fills the DomainRegistry with the five built-in specialised domains, each as one shared, const
 * provider.
 */
#include "domain_initializer.h"

#include "core/whisper/domain/domain_registry.h"
#include "core/whisper/domain/providers/engineering_domain_provider.h"
#include "core/whisper/domain/providers/legal_domain_provider.h"
#include "core/whisper/domain/providers/manufacturing_domain_provider.h"
#include "core/whisper/domain/providers/medical_domain_provider.h"
#include "core/whisper/domain/providers/software_domain_provider.h"

namespace DomainInitializer {

void registerBuiltInDomains()
{
    // The order here becomes the registry's order after general. Because registerProvider skips
    // ids that are already present, a second run adds nothing.
    DomainRegistry::registerAll({
        std::make_shared<const SoftwareDomainProvider>(),
        std::make_shared<const MedicalDomainProvider>(),
        std::make_shared<const LegalDomainProvider>(),
        std::make_shared<const ManufacturingDomainProvider>(),
        std::make_shared<const EngineeringDomainProvider>(),
    });
}

} // namespace DomainInitializer
