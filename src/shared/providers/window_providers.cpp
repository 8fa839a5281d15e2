#include "window_providers.h"

#include "platform/macos/window_manager_macos.h"

const Provider<WindowControl *> mainWindowControlProvider{"mainWindowControlProvider",
                                                          [](Ref &) -> WindowControl * { return nullptr; }};

const Provider<std::shared_ptr<WindowManagerService>> windowManagerServiceProvider{
    "windowManagerServiceProvider", [](Ref &ref) -> std::shared_ptr<WindowManagerService> {
        auto service = std::make_shared<WindowManagerMacOS>(MultiWindow::instance(),
                                                            ref.read(mainWindowControlProvider));
        ref.onDispose([service] { service->dispose(); });
        return service;
    }};
