#pragma once

// Puts the built-in specialised domains into the DomainRegistry, after the
// general domain it starts with. Run by both windows at start-up; running it
// again changes nothing.
namespace DomainInitializer {

void registerBuiltInDomains();

} // namespace DomainInitializer
