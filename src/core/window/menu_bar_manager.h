#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

// The application's entry in the desktop's status bar (the tray menu): keeps
// its status, hotkey and model display current and runs the callbacks for the
// commands the user picks there.
class MenuBarManager {
public:
    struct Callbacks {
        std::function<void()> onStartRecording;
        std::function<void()> onLiveRecording;
        std::function<void()> onStopRecording;
        std::function<void()> onOpenSettings;
        // The settings window on the hotkey's page.
        std::function<void()> onOpenHotkeySettings;
        std::function<void()> onCheckForUpdates;
        std::function<void()> onOpenAbout;
        std::function<void()> onTranscribeFile;
        // Brings the main window back (it may be hidden in the tray).
        std::function<void()> onShowWindow;
        // Awaited before the host gets its answer.
        std::function<QCoro::Task<>()> onRequestQuit;
    };

    virtual ~MenuBarManager() = default;

    // Commands that arrive before this are ignored.
    virtual void setCallbacks(Callbacks callbacks) = 0;

    // "idle", "recording", "processing" or "error". Failures of these calls
    // are logged and swallowed: the menu is a convenience.
    virtual QCoro::Task<> updateStatus(QString status) = 0;
    // `problem`: why the hotkey does not work; none while it does.
    virtual QCoro::Task<> updateHotkey(QString hotkey, std::optional<QString> problem) = 0;
    QCoro::Task<> updateHotkey(QString hotkey) { return updateHotkey(std::move(hotkey), std::nullopt); }
    virtual QCoro::Task<> updateModelLoaded(bool loaded, std::optional<QString> modelName) = 0;
    // The host ends the process.
    virtual QCoro::Task<> terminateNow() = 0;
    // Whether the menu sits in a system tray now, so that a window closed to
    // it can be found again. Never fails: no answer counts as no tray.
    virtual QCoro::Task<bool> isTrayShown() = 0;
};
