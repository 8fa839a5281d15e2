/*
 * Supplies the macOS status-bar menu manager, built over the shared channel messenger.
 */
#include "menu_bar_provider.h"

#include "platform/macos/channel_messenger_provider.h"
#include "platform/macos/menu_bar_manager_macos.h"

const Provider<std::shared_ptr<MenuBarManager>> menuBarManagerProvider{
    "menuBarManagerProvider", [](Ref &ref) -> std::shared_ptr<MenuBarManager> {
        // Returned through the base type, so callers see only MenuBarManager.
        return std::make_shared<MenuBarManagerMacOS>(*ref.watch(channelMessengerProvider));
    }};
