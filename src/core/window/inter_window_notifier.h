#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// The settings window's side of the one-way link to the main window: tells it
// what has just been stored, so that it catches up at once. Never fails: a
// message that cannot be delivered is logged, and the main window picks the
// change up at its next reload. Each call tells whether the message arrived.
class InterWindowNotifier {
public:
    // What changed; names the failure line ("... of model change: <error>").
    enum class Change { settings, model, transcriptionSettings, dictionary };

    virtual ~InterWindowNotifier() = default;

    // "settingsChanged": the main window reloads the settings and the dictionary.
    virtual QCoro::Task<bool> notifySettingsChanged(Change change) = 0;
    // "hotkeyChanged": the main window registers `hotkey` and stores it.
    virtual QCoro::Task<bool> notifyHotkeyChanged(QString hotkey) = 0;
    // "switchModel": the main window loads `model`, fetched and verified here,
    // in place of its own, and stores it as the selected model once it is in
    // use. None then; otherwise why the main window kept its model (also
    // when the message did not arrive).
    virtual QCoro::Task<std::optional<QString>> switchModel(QString model) = 0;
};
