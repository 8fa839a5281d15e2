/*
 * Converts the menu-bar argument structs to and from the map carried on the wire. An optional
 * field is written only when it is set, and it reads back as none when its key is absent.
 */
#include "menu_bar_channel.h"

namespace MenuBarChannel {

QVariant HotkeyArgs::toVariant() const
{
    QVariantMap arguments{{QLatin1String(Key::hotkey), text}};
    // A hotkey that has no problem is sent without the key, not with an empty text.
    if (problem)
        arguments.insert(QLatin1String(Key::problem), *problem);
    return arguments;
}

HotkeyArgs HotkeyArgs::fromCall(const MethodCall &call)
{
    const QString text = ChannelContract::textArgument(call, QLatin1String(Key::hotkey));
    // Any value that is present is turned into text with toString, whatever its type; only a
    // missing key gives none.
    const QVariant problem = ChannelContract::mapArgument(call).value(QLatin1String(Key::problem));
    return {text, problem.isValid() ? std::optional<QString>(problem.toString()) : std::nullopt};
}

QVariant ModelLoadedArgs::toVariant() const
{
    QVariantMap arguments{{QLatin1String(Key::loaded), loaded}};
    if (modelName)
        arguments.insert(QLatin1String(Key::modelName), *modelName);
    return arguments;
}

ModelLoadedArgs ModelLoadedArgs::fromCall(const MethodCall &call)
{
    const QVariantMap arguments = ChannelContract::mapArgument(call);
    const QVariant loaded = arguments.value(QLatin1String(Key::loaded));
    // Only a real bool passes: a number 1 or the text "true" is refused with bad_args rather than
    // converted.
    if (loaded.metaType().id() != QMetaType::Bool)
        throw PlatformException(QString::fromLatin1(ChannelContract::badArguments),
                                QStringLiteral("updateModelLoaded needs \"loaded\""));
    const QVariant name = arguments.value(QLatin1String(Key::modelName));
    return {loaded.toBool(), name.isValid() ? std::optional<QString>(name.toString()) : std::nullopt};
}

} // namespace MenuBarChannel
