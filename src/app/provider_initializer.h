#pragma once

// Prepares what every window's registry relies on; run by both entries.
namespace ProviderInitializer {

void initialize();

} // namespace ProviderInitializer
