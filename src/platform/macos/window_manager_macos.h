#pragma once

#include "core/window/window_control.h"
#include "core/window/window_manager_service.h"
#include "platform/macos/multi_window.h"

#include <QMetaObject>

#include <optional>

// WindowManagerService over the application's multi-window facility. At most
// one settings window exists from its point of view; it is recognised by its
// argument string "settings".
class WindowManagerMacOS : public WindowManagerService {
public:
    static constexpr auto settingsArgument = "settings";

    // `mainWindow` may be null (then focusing the main window only logs).
    WindowManagerMacOS(MultiWindow &windows, WindowControl *mainWindow);
    ~WindowManagerMacOS() override;

    using WindowManagerService::openSettingsWindow;
    QCoro::Task<> openSettingsWindow(QString initialPage) override;
    QCoro::Task<bool> isSettingsWindowOpen() override;
    QCoro::Task<> focusMainWindow() override;
    void dispose() override;

    std::optional<int> settingsWindowId() const { return m_settingsWindowId; }

private:
    bool _isSettingsWindowOpen();

    MultiWindow &m_windows;
    WindowControl *m_mainWindow;
    std::optional<int> m_settingsWindowId;
    QMetaObject::Connection m_windowChanges;
};
