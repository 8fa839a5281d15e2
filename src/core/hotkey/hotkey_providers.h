#pragma once

#include "core/hotkey/hotkey_manager.h"
#include "shared/registry/registry.h"

#include <memory>

// The one global-hotkey manager (HotkeyManagerMacOS); its teardown disposes it.
extern const Provider<std::shared_ptr<HotkeyManager>> hotkeyManagerProvider;
