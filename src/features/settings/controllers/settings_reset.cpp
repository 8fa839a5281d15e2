/*
 * Resets the settings through the notifier, then, only when a main window is given, tells it the
 * settings changed and, only if the reset moved the hotkey, sends it the new hotkey and logs when
 * that call reports success.
 */
#include "settings_reset.h"

#include "shared/utils/app_logger.h"

QCoro::Task<> resetSettingsAndNotify(std::shared_ptr<SettingsNotifier> settings,
                                     std::shared_ptr<InterWindowNotifier> mainWindow)
{
    // Read before the reset, since afterwards state() already holds the defaults.
    const QString previousHotkey = settings->state().hotkey;
    QCoro::Task<> resetting = settings->resetToDefaults();
    co_await resetting;
    if (!mainWindow)
        co_return;
    QCoro::Task<bool> telling = mainWindow->notifySettingsChanged(InterWindowNotifier::Change::settings);
    co_await telling;
    const QString hotkey = settings->state().hotkey;
    if (hotkey != previousHotkey) {
        QCoro::Task<bool> tellingHotkey = mainWindow->notifyHotkeyChanged(hotkey);
        if (co_await tellingHotkey)
            AppLogger::info(QStringLiteral("Notified main window of hotkey change: ") + hotkey);
    }
}
