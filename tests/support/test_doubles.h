/*
 * StillWindow gives every WindowControl call an empty body and reports the window as neither
 * maximized, minimized nor full screen, so code that checks window state always takes the
 * normal-window branch. recordingMenuCallbacks fills a MenuBarManager::Callbacks so each command
 * appends its own name to the caller's list, letting a test check which commands ran and in what
 * order.
 */
#pragma once

// Small stand-ins shared by several tests.

#include "core/window/menu_bar_manager.h"
#include "core/window/window_control.h"

#include <QStringList>

// A main window that does nothing it is asked.
class StillWindow : public WindowControl {
public:
    void setSize(QSize) override {}
    void setMinimumSize(QSize) override {}
    void setResizable(bool) override {}
    bool isMaximized() const override { return false; }
    bool isMinimized() const override { return false; }
    bool isFullScreen() const override { return false; }
    void maximize() override {}
    void unmaximize() override {}
    void restore() override {}
    void leaveFullScreen() override {}
    void show() override {}
    void hide() override {}
    void focus() override {}
    void moveToTopLeft() override {}
};

// The eight menu commands, each appending its name to `called`.
inline MenuBarManager::Callbacks recordingMenuCallbacks(QStringList &called)
{
    // Each callback holds `called` by reference, so the list must outlive the callbacks; the names
    // are string literals and stay valid.
    auto record = [&called](const char *name) {
        return [&called, name] { called.append(QString::fromLatin1(name)); };
    };
    MenuBarManager::Callbacks callbacks;
    callbacks.onStartRecording = record("onStartRecording");
    callbacks.onLiveRecording = record("onLiveRecording");
    callbacks.onStopRecording = record("onStopRecording");
    callbacks.onOpenSettings = record("onOpenSettings");
    callbacks.onOpenHotkeySettings = record("onOpenHotkeySettings");
    callbacks.onCheckForUpdates = record("onCheckForUpdates");
    callbacks.onOpenAbout = record("onOpenAbout");
    callbacks.onTranscribeFile = record("onTranscribeFile");
    callbacks.onShowWindow = record("onShowWindow");
    // Quit takes the coroutine form the callbacks expect: its task records the name and finishes
    // without suspending.
    callbacks.onRequestQuit = [&called]() -> QCoro::Task<> {
        called.append(QStringLiteral("onRequestQuit"));
        co_return;
    };
    return callbacks;
}
