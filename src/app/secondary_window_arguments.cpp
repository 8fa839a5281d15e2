/*
 * Reads a secondary window's launch arguments: "multi_window", then a window id, then
 * "<type>[:<tab>]". A missing or unparsable id becomes 0, and a missing string becomes empty.
 */
#include "secondary_window_arguments.h"

bool isSecondaryWindowLaunch(const QStringList &arguments)
{
    return !arguments.isEmpty() && arguments.first() == QLatin1String("multi_window");
}

SecondaryWindowArguments parseSecondaryWindowArguments(const QStringList &arguments)
{
    SecondaryWindowArguments parsed;
    if (arguments.size() > 1) {
        bool ok = false;
        const int id = arguments.at(1).toInt(&ok);
        parsed.windowId = ok ? id : 0;
    }
    if (arguments.size() > 2)
        parsed.argumentString = arguments.at(2);
    // Even an empty string splits into one empty part, so type is empty and initialTab stays
    // unset. "settings:about" gives type "settings" and tab "about"; with "a:b:c" only "b" is
    // kept.
    const QStringList parts = parsed.argumentString.split(QLatin1Char(':'));
    parsed.type = parts.first();
    if (parts.size() >= 2)
        parsed.initialTab = parts.at(1);
    return parsed;
}
