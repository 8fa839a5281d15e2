/*
 * Checks and displays hotkey text. validationError() splits the text on "+", treats every part but
 * the last as a modifier and the last as the key, and returns the first rule broken; isValid()
 * only asks whether an error came back. formatHotkeyForDisplay() uses its own name table and
 * accepts any text without checking it. The modifier and key sets are built once, on first use.
 */
#include "hotkey_format.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <utility>

namespace HotkeyFormat {

namespace {

// The older spellings ("command", "control", "opt", "alt") stay accepted so
// hotkeys stored by earlier versions keep working.
constexpr const char *modifierNames[] = {"cmd",    "command", "ctrl", "control",
                                         "option", "opt",     "alt",  "shift"};

constexpr const char *namedKeys[] = {"space", "return", "tab", "delete"};
constexpr int functionKeyCount = 12;

// Display covers a few parts the grammar does not accept ("fn", "esc", ...)
// because the capture control shows them while a combination is being held.
// The names are the ones Linux desktops print in their own shortcut settings;
// "cmd" is the Super key there.
constexpr std::pair<const char *, const char *> displayNames[] = {
    {"cmd", "Super"},    {"command", "Super"},    {"super", "Super"},
    {"ctrl", "Ctrl"},    {"control", "Ctrl"},     {"alt", "Alt"},
    {"option", "Alt"},   {"opt", "Alt"},          {"shift", "Shift"},
    {"fn", "Fn"},        {"space", "Space"},      {"enter", "Enter"},
    {"return", "Enter"}, {"tab", "Tab"},          {"esc", "Esc"},
    {"escape", "Esc"},   {"delete", "Backspace"}, {"backspace", "Backspace"},
};

const QSet<QString> &modifiers()
{
    static const QSet<QString> set = [] {
        QSet<QString> result;
        for (const char *name : modifierNames)
            result.insert(QString::fromLatin1(name));
        return result;
    }();
    return set;
}

const QSet<QString> &keys()
{
    static const QSet<QString> set = [] {
        QSet<QString> result;
        // 52 keys in all: 26 letters, 10 digits, f1 to f12 and the four named keys.
        for (char letter = 'a'; letter <= 'z'; ++letter)
            result.insert(QString(QLatin1Char(letter)));
        for (char digit = '0'; digit <= '9'; ++digit)
            result.insert(QString(QLatin1Char(digit)));
        for (int number = 1; number <= functionKeyCount; ++number)
            result.insert(QStringLiteral("f%1").arg(number));
        for (const char *name : namedKeys)
            result.insert(QString::fromLatin1(name));
        return result;
    }();
    return set;
}

} // namespace

std::optional<QString> validationError(const QString &hotkey)
{
    if (hotkey.isEmpty())
        return QStringLiteral("Hotkey cannot be empty");

    // Lower-cased but not trimmed, so "Cmd+D" passes while "cmd + d" fails on "cmd ".
    const QStringList parts = hotkey.toLower().split(QLatin1Char('+'));
    // A single part such as "a" has no modifier.
    if (parts.size() < 2)
        return QStringLiteral("Hotkey must include at least one modifier and a key");

    const qsizetype modifierCount = parts.size() - 1;
    for (qsizetype i = 0; i < modifierCount; ++i) {
        if (!modifiers().contains(parts.at(i)))
            return QStringLiteral("Invalid modifier: %1").arg(parts.at(i));
    }

    // "cmd+" splits into "cmd" and an empty part, which gives the missing-key message.
    const QString &key = parts.last();
    if (key.isEmpty())
        return QStringLiteral("Hotkey must specify a key");
    if (!keys().contains(key))
        return QStringLiteral("Invalid key: %1").arg(key);

    // Checked only after every part is valid: "cmd+ctrl+alt+shift+opt+a" has five valid modifiers
    // and gets this message.
    if (modifierCount > maxModifiers)
        return QStringLiteral("Hotkey has too many modifiers");
    return std::nullopt;
}

bool isValid(const QString &hotkey)
{
    return !validationError(hotkey).has_value();
}

QString formatHotkeyForDisplay(const QString &hotkey)
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> result;
        for (const auto &[part, name] : displayNames)
            result.insert(QString::fromLatin1(part), QString::fromLatin1(name));
        return result;
    }();

    QStringList shown;
    for (const QString &rawPart : hotkey.toLower().split(QLatin1Char('+'))) {
        const QString part = rawPart.trimmed();
        // Parts are trimmed here, unlike in validation; unknown parts are upper-cased, so "f5"
        // shows as "F5" and "fn" as "Fn".
        shown.append(names.value(part, part.toUpper()));
    }
    return shown.join(QLatin1Char('+'));
}

} // namespace HotkeyFormat
