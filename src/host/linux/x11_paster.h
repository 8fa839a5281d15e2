#pragma once

#include <QCoro/QCoroTask>

#include <chrono>

// The simulated paste on X11: Ctrl+V (Ctrl+Shift+V for terminals) sent
// through the XTEST extension to
// whatever window has the keyboard focus. Sent only once no key is held any
// more, because the hotkey that ended the dictation may still be down: with
// Alt held the target would see Ctrl+Alt+V, and while the hotkey's key is
// down our own grab still has the keyboard.
class X11Paster {
public:
    enum class Keys { ctrlV, ctrlShiftV };

    // XTEST on Qt's X11 connection: what stands in for the accessibility
    // permission on this desktop.
    static bool isAvailable();

    // How long paste() waits for the keyboard to be released.
    static constexpr std::chrono::milliseconds releaseWait{2000};

    // True when the keystrokes were sent; false when there is no XTEST or
    // keys were still held after releaseWait.
    static QCoro::Task<bool> pasteFromClipboard(Keys keys = Keys::ctrlV);

    // True when no key is down at all (locks are states, not held keys).
    static bool keyboardReleased();
};
