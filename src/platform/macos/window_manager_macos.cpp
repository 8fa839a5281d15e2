/*
 * Keeps track of the one settings window opened through MultiWindow, and focuses the main window.
 * The settings window's id is stored once creation succeeds. Each open check scans the current
 * windows for the settings argument and forgets the id when no window has it. A windowsChanged
 * connection logs when the tracked window goes away; dispose() cuts it, and the destructor calls
 * dispose().
 */
#include "window_manager_macos.h"

#include "shared/utils/app_exception.h"
#include "shared/utils/app_logger.h"

WindowManagerMacOS::WindowManagerMacOS(MultiWindow &windows, WindowControl *mainWindow)
    : m_windows(windows)
    , m_mainWindow(mainWindow)
{
    m_windowChanges = QObject::connect(&m_windows, &MultiWindow::windowsChanged, [this] {
        // The check also clears the id, so a close is logged once rather than on every later
        // change.
        if (m_settingsWindowId && !_isSettingsWindowOpen())
            AppLogger::info(QStringLiteral("Settings window was closed"));
    });
}

WindowManagerMacOS::~WindowManagerMacOS()
{
    dispose();
}

void WindowManagerMacOS::dispose()
{
    QObject::disconnect(m_windowChanges);
}

bool WindowManagerMacOS::_isSettingsWindowOpen()
{
    if (!m_settingsWindowId)
        return false;
    // Matches "settings" or "settings:<page>", so a window opened on a page still counts; window
    // ids are not compared.
    for (const auto &window : m_windows.windows()) {
        const QString &argument = window.argument;
        if (argument == QLatin1String(settingsArgument) ||
            argument.startsWith(QLatin1String(settingsArgument) + QLatin1Char(':')))
            return true;
    }
    // No window has the argument, so the id is forgotten and the next open creates a new window.
    m_settingsWindowId.reset();
    return false;
}

QCoro::Task<bool> WindowManagerMacOS::isSettingsWindowOpen()
{
    co_return _isSettingsWindowOpen();
}

QCoro::Task<> WindowManagerMacOS::openSettingsWindow(QString initialPage)
{
    if (m_settingsWindowId && _isSettingsWindowOpen()) {
        AppLogger::info(QStringLiteral("Settings window already open, bringing it to the front"));
        // A failed show means the id names no window; forgetting it lets the next call create one.
        if (!m_windows.show(*m_settingsWindowId)) {
            AppLogger::warning(QStringLiteral("Failed to focus settings window: the window is gone"));
            m_settingsWindowId.reset();
        }
        co_return;
    }
    AppLogger::info(QStringLiteral("Creating a new settings window"));
    // g++ 12: the task is built outside the co_await, and the failure is
    // rethrown after the catch block, not inside it.
    std::exception_ptr failure;
    try {
        QString argument = QString::fromLatin1(settingsArgument);
        if (!initialPage.isEmpty())
            argument += QLatin1Char(':') + initialPage;
        QCoro::Task<int> creating = m_windows.createWindow(argument);
        const int id = co_await creating;
        m_settingsWindowId = id;
        AppLogger::info(QStringLiteral("Settings window created with id: %1").arg(id));
    } catch (...) {
        failure = std::current_exception();
    }
    // The id is cleared before the rethrow, so a failed creation leaves no stale id while the
    // caller still gets the original exception.
    if (failure) {
        AppLogger::error(QStringLiteral("Failed to create settings window: ") + describeError(failure));
        m_settingsWindowId.reset();
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> WindowManagerMacOS::focusMainWindow()
{
    try {
        if (!m_mainWindow)
            throw AppException(QStringLiteral("no main window"));
        m_mainWindow->focus();
    } catch (const std::exception &error) {
        // Errors derived from std::exception, including a null main window, are logged and not
        // passed on.
        AppLogger::warning(QStringLiteral("Failed to focus main window: ") + *LoggedError(error).text());
    }
    co_return;
}
