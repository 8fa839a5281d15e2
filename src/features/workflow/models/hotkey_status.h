#pragma once

#include <QString>

// Whether the dictation hotkey really works, for everything that shows it: a
// hotkey the desktop refused is never shown as if it did.
struct HotkeyStatus {
    QString hotkey; // stored form, e.g. "ctrl+option+space"; empty before the first registration
    bool active = false;
    QString problem; // why it is not active, for the user; empty while active or not yet known

    bool operator==(const HotkeyStatus &) const = default;
};
