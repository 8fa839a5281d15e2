/*
 * Parses hotkey text such as "ctrl+shift+a" into an X11 core modifier mask plus a keysym. parse
 * splits the text on '+', resolves every part but the last through modifierMask and ORs the masks
 * together, then resolves the last part through keysym. The first part that fails to resolve ends
 * parsing with a message and no combination. Both lookups trim and lowercase the name first, so
 * case and surrounding spaces never matter.
 */
#include "x11_key_names.h"

#include <QStringList>

#include <X11/keysym.h>
#include <xcb/xproto.h>

#include <utility>

namespace X11KeyNames {

namespace {

// Synonyms share a mask, so repeating one ("alt+opt") just sets the same bit twice.
constexpr std::pair<const char *, std::uint16_t> modifierTable[] = {
    {"cmd", XCB_MOD_MASK_4},           {"command", XCB_MOD_MASK_4},   {"ctrl", XCB_MOD_MASK_CONTROL},
    {"control", XCB_MOD_MASK_CONTROL}, {"option", XCB_MOD_MASK_1},    {"opt", XCB_MOD_MASK_1},
    {"alt", XCB_MOD_MASK_1},           {"shift", XCB_MOD_MASK_SHIFT},
};

constexpr std::pair<const char *, std::uint32_t> namedKeyTable[] = {
    {"space", XK_space},
    {"return", XK_Return},
    {"tab", XK_Tab},
    {"delete", XK_BackSpace},
};

} // namespace

std::optional<std::uint16_t> modifierMask(const QString &name)
{
    const QString lower = name.trimmed().toLower();
    for (const auto &[text, mask] : modifierTable) {
        if (lower == QLatin1String(text))
            return mask;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> keysym(const QString &name)
{
    const QString lower = name.trimmed().toLower();
    if (lower.size() == 1) {
        const QChar c = lower.at(0);
        // XK_a to XK_z are consecutive keysyms, so "c" gives XK_a + 2; lowercasing means "A" also
        // yields the lowercase letter's keysym.
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            return XK_a + (c.unicode() - 'a');
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            return XK_0 + (c.unicode() - '0');
    }
    // A lone "f" is caught above as a letter and never reaches this branch.
    if (lower.startsWith(QLatin1Char('f'))) {
        bool ok = false;
        const int number = lower.mid(1).toInt(&ok);
        // The round trip through QString::number rejects spellings that toInt would still accept,
        // such as "f01" or "f+1"; "f13" fails the range check.
        if (ok && number >= 1 && number <= 12 && lower.mid(1) == QString::number(number))
            return XK_F1 + (number - 1);
    }
    for (const auto &[text, sym] : namedKeyTable) {
        if (lower == QLatin1String(text))
            return sym;
    }
    return std::nullopt;
}

ParsedHotkey parse(const QString &hotkey)
{
    const QStringList parts = hotkey.split(QLatin1Char('+'));
    // A bare key such as "a", and the empty string, split into a single part and are refused here.
    if (parts.size() < 2)
        return {std::nullopt, QStringLiteral("Hotkey needs at least one modifier and a key: ") + hotkey};
    Combination combination;
    // The last part is excluded because it names the key. An empty part from "ctrl++" or "+a"
    // fails here as an unknown modifier.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const auto mask = modifierMask(parts.at(i));
        if (!mask)
            return {std::nullopt, QStringLiteral("Unknown modifier: ") + parts.at(i)};
        combination.modifiers |= *mask;
    }
    const auto sym = keysym(parts.last());
    if (!sym)
        return {std::nullopt, QStringLiteral("Unknown key: ") + parts.last()};
    combination.keysym = *sym;
    return {combination, {}};
}

} // namespace X11KeyNames
