#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The arguments a start of the window (no command) accepts: Qt's own options
// (-platform xcb, -style=Material, ...) and the internal launch of a
// secondary window. Anything else is a mistake the user should hear about
// instead of getting a window.
namespace WindowArguments {

// The first argument that is none of those; none when every one is known.
// `arguments` excludes the program's name.
std::optional<QString> firstUnknown(const QStringList &arguments);

} // namespace WindowArguments
