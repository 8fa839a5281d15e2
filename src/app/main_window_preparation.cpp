#include "main_window_preparation.h"

#include "shared/utils/app_logger.h"
#include "shared/utils/async_delay.h"

#include <chrono>

namespace {

void alignTopLeft(WindowControl &window)
{
    try {
        window.moveToTopLeft();
    } catch (const std::exception &error) {
        AppLogger::warning(QStringLiteral("Could not set window alignment: ") + *LoggedError(error).text());
    }
}

} // namespace

QCoro::Task<> prepareMainWindow(WindowControl &window)
{
    co_await delay(std::chrono::milliseconds(50));
    if (window.isFullScreen())
        window.leaveFullScreen();
    if (window.isMaximized())
        window.unmaximize();
    if (window.isMinimized())
        window.restore();
    window.setSize(mainWindowCollapsedSize);
    window.setMinimumSize(mainWindowCollapsedSize);
    // Also before showing: some window managers honour a position only when it
    // is set before the window is mapped.
    alignTopLeft(window);
    window.show();
    window.setResizable(false);
    alignTopLeft(window);
}
