#include "menu_bar_provider.h"

const Provider<std::shared_ptr<MenuBarManagerMacOS>> menuBarManagerProvider{
    "menuBarManagerProvider", [](Ref &) { return std::make_shared<MenuBarManagerMacOS>(); }};
