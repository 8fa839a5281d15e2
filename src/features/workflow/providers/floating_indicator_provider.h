#pragma once

#include "core/window/floating_indicator.h"
#include "shared/registry/registry.h"

#include <memory>

// May yield no indicator (a host without one); this build always has one,
// already listening to the host's events. Teardown disposes it.
extern const Provider<std::shared_ptr<FloatingIndicator>> floatingIndicatorProvider;
