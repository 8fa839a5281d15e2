/*
 * Supplies the macOS listing service as the recordings listing service and disposes it when the
 * registry drops the entry.
 */
#include "recordings_providers.h"

#include "platform/macos/recordings_listing_service_macos.h"

const Provider<std::shared_ptr<RecordingsListingService>> recordingsListingServiceProvider{
    "recordingsListingServiceProvider", [](Ref &ref) -> std::shared_ptr<RecordingsListingService> {
        auto service = std::make_shared<RecordingsListingServiceMacOS>();
        ref.onDispose([service] { service->dispose(); });
        return service;
    }};
