#pragma once

#include "core/window/inter_window_notifier.h"
#include "core/window/window_control.h"
#include "core/window/window_manager_service.h"
#include "shared/registry/registry.h"

#include <memory>

class MultiWindow;

// The main window's control; the main window's registry overrides it, other
// registries have none.
extern const Provider<WindowControl *> mainWindowControlProvider;

// The process's multi-window facility, which the settings window is opened through.
extern const Provider<MultiWindow *> multiWindowProvider;

// May yield no service; this build always has one.
extern const Provider<std::shared_ptr<WindowManagerService>> windowManagerServiceProvider;

// The settings window's messages to the main window.
extern const Provider<std::shared_ptr<InterWindowNotifier>> interWindowNotifierProvider;

class Registry;

// Opens the settings window, or brings it to the front; failures are logged.
// A new window opens on `initialPage` when one is named ("hotkey", say).
// False when there is no window service: the caller shows the settings inside
// its own window instead.
bool openSettingsWindow(Registry &registry, const QString &initialPage = QString());
