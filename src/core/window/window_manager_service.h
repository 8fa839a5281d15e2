#pragma once

#include <QCoro/QCoroTask>

// Opens the settings window (or brings it forward) and focuses the main window.
class WindowManagerService {
public:
    virtual ~WindowManagerService() = default;

    // Fails only when a new settings window cannot be created.
    virtual QCoro::Task<> openSettingsWindow() = 0;
    // Never fails.
    virtual QCoro::Task<bool> isSettingsWindowOpen() = 0;
    // Never fails.
    virtual QCoro::Task<> focusMainWindow() = 0;
    virtual void dispose() = 0;
};
