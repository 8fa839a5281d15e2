#pragma once

#include "app/quick_window_control.h"
#include "app/quillet_app.h"
#include "app/settings_window_app.h"
#include "core/window/desktop_service.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlApplicationEngine>

#include <memory>
#include <optional>
#include <vector>

// The process's two entries. Lives in main() for the whole run and owns what
// the entries start.
class AppEntry : public QObject {
    Q_OBJECT

public:
    AppEntry();
    ~AppEntry() override;

    // The argument list without the program name: empty for the main window,
    // "multi_window", id, argument string for a secondary window.
    QCoro::Task<> start(QStringList arguments);

    QCoro::Task<> runMain();
    QCoro::Task<> runSecondaryWindow(QStringList arguments);

    // Null until the main window's application has started.
    QuilletApp *mainApp() const { return m_mainStarted ? m_app.get() : nullptr; }

    // Quits the way the tray's Quit does (the recording kept, a recognition
    // ended); before the main window exists, at once.
    void requestQuit();
    const std::vector<std::unique_ptr<SettingsWindowApp>> &settingsWindows() const
    {
        return m_settingsWindows;
    }

signals:
    // The main window exists (not yet prepared); the host needs it to say
    // whether it is on screen.
    void mainWindowCreated(QQuickWindow *window);
    // mainApp() is set.
    void mainAppStarted();

private:
    std::unique_ptr<DesktopService> m_desktop;
    std::unique_ptr<QQmlApplicationEngine> m_mainEngine;
    std::unique_ptr<QuickWindowControl> m_mainWindowControl;
    std::unique_ptr<QuilletApp> m_app;
    bool m_mainStarted = false;
    std::vector<std::unique_ptr<SettingsWindowApp>> m_settingsWindows;
    std::optional<QCoro::Task<>> m_quitting;
};
