#pragma once

#include "core/output/text_output_service.h"
#include "core/window/app_restarter.h"
#include "features/workflow/providers/permission_state_notifier.h"
#include "shared/registry/registry.h"

#include <memory>

// The one text output service (TextOutputServiceMacOS); disposed by its user,
// the voice-to-text controller.
extern const Provider<std::shared_ptr<TextOutputService>> textOutputServiceProvider;
// The paste-permission watch, initially `unchanged`.
extern const NotifierProvider<PermissionStateNotifier> permissionStateProvider;
// Relaunches the application through the host (AppRestartService; the
// restart prompt).
extern const Provider<std::shared_ptr<AppRestarter>> appRestartServiceProvider;
