#pragma once

#include "core/hotkey/hotkey_manager.h"
#include "shared/registry/registry.h"

#include <memory>

// The one global-hotkey manager (HotkeyManagerMacOS). Its user (the
// voice-to-text controller) disposes it.
extern const Provider<std::shared_ptr<HotkeyManager>> hotkeyManagerProvider;
