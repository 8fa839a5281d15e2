#pragma once

#include "core/update/update_service.h"
#include "shared/registry/registry.h"

#include <memory>

// The host-backed update service; logs its creation.
extern const Provider<std::shared_ptr<UpdateService>> updateServiceProvider;
// Each asks the service once, when first read; invalidate to ask again.
extern const AsyncProvider<std::optional<QDateTime>> lastUpdateCheckProvider;
extern const AsyncProvider<bool> canCheckForUpdatesProvider;
extern const AsyncProvider<AppVersion> appVersionProvider;
