#pragma once

#include "shared/utils/app_exception.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

// A failure to register or unregister the global hotkey.
class HotkeyException : public AppException {
public:
    using AppException::AppException;
    QString typeName() const override { return QStringLiteral("HotkeyException"); }
};

// The system-wide dictation hotkey: one combination at a time, whose presses
// run a callback on the UI thread while any application has focus.
class HotkeyManager {
public:
    using PressCallback = std::function<void()>;
    using ReleaseCallback = std::function<void()>;

    virtual ~HotkeyManager() = default;

    // Replaces the registered hotkey (a failed registration leaves none).
    // True when registered; fails with HotkeyException.
    virtual QCoro::Task<bool> registerHotkey(QString hotkey, PressCallback onPressed) = 0;
    // The host's answer; a host error becomes HotkeyException.
    virtual QCoro::Task<bool> unregisterHotkey(QString hotkey) = 0;
    virtual QCoro::Task<> unregisterAll() = 0;
    // Unregisters and stops listening for presses.
    virtual QCoro::Task<> dispose() = 0;

    virtual std::optional<QString> registeredHotkey() const = 0;

    // The registered hotkey's key going up after a press, for hold-to-talk.
    // A desktop that cannot tell never calls it.
    virtual void setReleaseCallback(ReleaseCallback onReleased) { (void)onReleased; }
};
