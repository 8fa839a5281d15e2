#pragma once

#include "core/window/menu_bar_manager.h"
#include "shared/registry/registry.h"

#include <memory>

// May yield no manager (a host without a status-bar menu); this build always has one.
extern const Provider<std::shared_ptr<MenuBarManager>> menuBarManagerProvider;
