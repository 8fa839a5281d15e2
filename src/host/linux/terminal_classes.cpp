/*
 * Decides whether a window belongs to a terminal emulator by matching either part of its WM_CLASS,
 * ignoring case, against a fixed list of lower-case names.
 */
#include "terminal_classes.h"

#include <QStringView>

#include <array>

namespace {

// WM_CLASS names of terminal emulators, in lower case (instance or class).
constexpr std::array terminals = {
    u"xterm",
    u"uxterm",
    u"konsole",
    u"gnome-terminal",
    u"gnome-terminal-server",
    u"kgx",
    u"kitty",
    u"alacritty",
    u"foot",
    u"footclient",
    u"org.wezfurlong.wezterm",
    u"wezterm",
    u"terminator",
    u"tilix",
    u"xfce4-terminal",
    u"mate-terminal",
    u"lxterminal",
    u"qterminal",
    u"urxvt",
    u"rxvt",
    u"st",
    u"st-256color",
    u"sakura",
    u"terminology",
    u"guake",
    u"yakuake",
    u"tilda",
    u"cool-retro-term",
    u"deepin-terminal",
    u"io.elementary.terminal",
    u"com.raggesilver.blackbox",
    u"ghostty",
    u"com.mitchellh.ghostty",
    u"contour",
    u"rio",
    u"warp",
    u"tabby",
    u"hyper",
    u"termite",
    u"eterm",
    u"aterm",
    u"ptyxis",
    u"org.gnome.ptyxis",
    u"org.gnome.console",
};

bool listed(const QString &name)
{
    // The list is lower case, so lowering the input makes "Konsole" match; the match is
    // whole-string, so an unlisted variant such as "xterm-256color" does not.
    const QString lower = name.toLower();
    for (const char16_t *terminal : terminals) {
        if (lower == QStringView(terminal))
            return true;
    }
    return false;
}

} // namespace

namespace TerminalClasses {

bool isTerminal(const QString &wmInstance, const QString &wmClass)
{
    // Empty parts are skipped, and a match on either part is enough.
    return (!wmInstance.isEmpty() && listed(wmInstance)) || (!wmClass.isEmpty() && listed(wmClass));
}

} // namespace TerminalClasses
