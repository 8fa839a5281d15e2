#pragma once

#include "core/window/inter_window_notifier.h"
#include "features/settings/providers/settings_notifier.h"

#include <QCoro/QCoroTask>

#include <memory>

// "Reset to defaults": clears the stored settings, then tells the main window
// (when there is one to tell) with "settingsChanged", and with "hotkeyChanged"
// when the hotkey is no longer what it was, so that it does not keep the old
// hotkey and model until a restart.
QCoro::Task<> resetSettingsAndNotify(std::shared_ptr<SettingsNotifier> settings,
                                     std::shared_ptr<InterWindowNotifier> mainWindow);
