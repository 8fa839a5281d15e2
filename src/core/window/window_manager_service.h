#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// Opens the settings window (or brings it forward) and focuses the main window.
class WindowManagerService {
public:
    virtual ~WindowManagerService() = default;

    // Fails only when a new settings window cannot be created. A new window
    // opens on the page named (e.g. "hotkey"); an open one keeps its page.
    virtual QCoro::Task<> openSettingsWindow(QString initialPage) = 0;
    QCoro::Task<> openSettingsWindow() { return openSettingsWindow(QString()); }
    // Never fails.
    virtual QCoro::Task<bool> isSettingsWindowOpen() = 0;
    // Never fails.
    virtual QCoro::Task<> focusMainWindow() = 0;
    virtual void dispose() = 0;
};
