#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The hotkey grammar's names mapped onto X11: modifier names to core modifier
// masks and key names to keysyms.
namespace X11KeyNames {

// "cmd"/"command" -> Mod4 (Super), "ctrl"/"control" -> Control,
// "option"/"opt"/"alt" -> Mod1, "shift" -> Shift; case-insensitive.
std::optional<std::uint16_t> modifierMask(const QString &name);

// "a"-"z", "0"-"9", "f1"-"f12", "space", "return", "tab", "delete" (the
// backspace key, as on the keyboards the grammar was made for).
std::optional<std::uint32_t> keysym(const QString &name);

struct Combination {
    std::uint16_t modifiers = 0;
    std::uint32_t keysym = 0;
};

// The combination of a hotkey text, or the reason it has none.
struct ParsedHotkey {
    std::optional<Combination> combination;
    QString error;
};
ParsedHotkey parse(const QString &hotkey);

} // namespace X11KeyNames
