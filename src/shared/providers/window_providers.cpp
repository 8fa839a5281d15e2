/*
 * Defines the window-related providers and a helper that opens the settings window through a
 * registry. The helper reads the window service and starts the opening as a coroutine it does not
 * wait for, so it returns at once.
 */
#include "window_providers.h"

#include "platform/macos/inter_window_notifier_macos.h"
#include "platform/macos/window_manager_macos.h"
#include "shared/utils/app_logger.h"

const Provider<WindowControl *> mainWindowControlProvider{"mainWindowControlProvider",
                                                          [](Ref &) -> WindowControl * { return nullptr; }};

const Provider<MultiWindow *> multiWindowProvider{"multiWindowProvider",
                                                  [](Ref &) { return &MultiWindow::instance(); }};

const Provider<std::shared_ptr<WindowManagerService>> windowManagerServiceProvider{
    "windowManagerServiceProvider", [](Ref &ref) -> std::shared_ptr<WindowManagerService> {
        // watch makes a change of the MultiWindow entry rebuild the service; the control is only
        // read, so its changes do not.
        auto service = std::make_shared<WindowManagerMacOS>(*ref.watch(multiWindowProvider),
                                                            ref.read(mainWindowControlProvider));
        // Teardown, on rebuild or registry destruction, disconnects the service's windowsChanged
        // connection.
        ref.onDispose([service] { service->dispose(); });
        return service;
    }};

const Provider<std::shared_ptr<InterWindowNotifier>> interWindowNotifierProvider{
    "interWindowNotifierProvider", [](Ref &) -> std::shared_ptr<InterWindowNotifier> {
        return std::make_shared<InterWindowNotifierMacOS>(InterWindowNotifierMacOS::messenger());
    }};

bool openSettingsWindow(Registry &registry, const QString &initialPage)
{
    std::shared_ptr<WindowManagerService> windows;
    try {
        windows = registry.read(windowManagerServiceProvider);
    } catch (const std::exception &error) {
        AppLogger::warning(QStringLiteral("No window service for the settings window"), error);
        return false;
    }
    if (!windows)
        return false;
    // The service is passed by value and so stays alive until the opening ends. Errors are logged
    // here, so true means only that a service existed, not that the window opened.
    [](std::shared_ptr<WindowManagerService> service, QString page) -> QCoro::Task<> {
        try {
            // Built first: a temporary inside co_await miscompiles with g++ 12.
            QCoro::Task<> opening = service->openSettingsWindow(page);
            co_await opening;
        } catch (const std::exception &error) {
            AppLogger::error(QStringLiteral("Failed to open the settings window"), error);
        }
    }(std::move(windows), initialPage);
    return true;
}
