/*
 * Checks the arguments of a window start against Qt's own command-line options. firstUnknown
 * accepts the whole list when it is a secondary window's launch. Otherwise it walks the list with
 * qtOption and consumes the next argument as the value of an option that takes one. Names are
 * matched exactly against a fixed table once one or two leading dashes are dropped.
 */
#include "window_arguments.h"

#include "app/secondary_window_arguments.h"

#include <array>

namespace WindowArguments {

namespace {

struct QtOption {
    QLatin1String name; // without its dash
    bool takesValue;    // as the next argument, or after "="
};

// The options QGuiApplication and QApplication take for themselves.
// clang-format off
constexpr std::array qtOptions{
    QtOption{QLatin1String("platform"), true},
    QtOption{QLatin1String("platformpluginpath"), true},
    QtOption{QLatin1String("platformtheme"), true},
    QtOption{QLatin1String("plugin"), true},
    QtOption{QLatin1String("qmljsdebugger"), true},
    QtOption{QLatin1String("qwindowgeometry"), true},
    QtOption{QLatin1String("qwindowicon"), true},
    QtOption{QLatin1String("qwindowtitle"), true},
    QtOption{QLatin1String("session"), true},
    QtOption{QLatin1String("display"), true},
    QtOption{QLatin1String("geometry"), true},
    QtOption{QLatin1String("style"), true},
    QtOption{QLatin1String("stylesheet"), true},
    QtOption{QLatin1String("reverse"), false},
    QtOption{QLatin1String("widgetcount"), false},
    QtOption{QLatin1String("nograb"), false},
    QtOption{QLatin1String("dograb"), false},
    QtOption{QLatin1String("sync"), false},
};
// clang-format on

// Qt reads "-name" and "--name" alike.
const QtOption *qtOption(QString argument, bool *valueAttached)
{
    if (!argument.startsWith(QLatin1Char('-')))
        return nullptr;
    // Both "-platform" and "--platform" become "platform".
    argument.remove(0, argument.startsWith(QLatin1String("--")) ? 2 : 1);
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    *valueAttached = equals >= 0;
    // "-style=Material" yields the name "style" with a value attached.
    const QString name = *valueAttached ? argument.left(equals) : argument;
    for (const QtOption &option : qtOptions) {
        if (name == option.name)
            return option.takesValue || !*valueAttached ? &option : nullptr;
    }
    return nullptr;
}

} // namespace

std::optional<QString> firstUnknown(const QStringList &arguments)
{
    // When isSecondaryWindowLaunch holds, none of the arguments are checked.
    if (isSecondaryWindowLaunch(arguments))
        return std::nullopt;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        bool valueAttached = false;
        const QtOption *option = qtOption(arguments.at(i), &valueAttached);
        if (!option)
            return arguments.at(i);
        // Without "=", the value is the next argument and i steps over it, so "-platform xcb"
        // passes as a pair. The value itself is never checked, even when it starts with a dash.
        if (option->takesValue && !valueAttached) {
            // When the option is the last argument, i reaches size and the option itself is
            // reported.
            if (++i == arguments.size())
                return arguments.at(i - 1); // its value is missing
        }
    }
    return std::nullopt;
}

} // namespace WindowArguments
