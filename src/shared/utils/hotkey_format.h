#pragma once

#include <QString>

#include <optional>

// The one hotkey text grammar, shared by the settings check, the registration
// with the desktop and the capture control, so that a hotkey is never stored
// that registration would refuse (or the other way round).
//
// Text form: modifiers and one key joined by "+", e.g. "option+space" or
// "cmd+shift+d"; compared case-insensitively. One to four modifiers, repeats
// allowed: "cmd", "command", "ctrl", "control", "option", "opt", "alt" (same as
// option), "shift". Key: "a"-"z", "0"-"9", "f1"-"f12", "space", "return", "tab",
// "delete", i.e. exactly what the capture control produces.
namespace HotkeyFormat {

inline constexpr int maxModifiers = 4;

// The first rule the text breaks, as a message for the user, or nothing when it
// is valid.
std::optional<QString> validationError(const QString &hotkey);

bool isValid(const QString &hotkey);

// The names Linux desktops show for modifiers and named keys, other parts
// upper-cased, joined by "+": "option+space" -> "Alt+Space",
// "cmd+shift+d" -> "Super+Shift+D". The stored form is not changed.
QString formatHotkeyForDisplay(const QString &hotkey);

} // namespace HotkeyFormat
