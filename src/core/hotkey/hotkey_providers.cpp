#include "hotkey_providers.h"

#include "platform/macos/hotkey_manager_macos.h"

const Provider<std::shared_ptr<HotkeyManager>> hotkeyManagerProvider{
    "hotkeyManagerProvider",
    [](Ref &) -> std::shared_ptr<HotkeyManager> { return std::make_shared<HotkeyManagerMacOS>(); }};
