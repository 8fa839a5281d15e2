#pragma once

#include "platform/channels/channel_messenger.h"
#include "platform/channels/platform_exception.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <array>
#include <concepts>
#include <optional>
#include <ranges>
#include <type_traits>
#include <utility>

// What every channel contract is built from. A contract names its channel
// once, lists its methods as an enum with their names on the wire, and gives
// small structs that turn arguments, replies and events into channel values
// and back, with the checks both sides rely on. Code on either side names a
// method by its enum value, so a misspelt method does not compile.
//
// A contract declares next to each enum, for the helpers below to find it:
//   constexpr auto wireTable(Method) { return std::to_array<WireName<Method>>({...}); }
// and next to each enum of methods, the channel they are called on:
//   constexpr const char *channelOf(Method) { return name; }
namespace ChannelContract {

template <typename Enum>
struct WireName {
    Enum value;
    const char *name;
};

template <typename Enum>
concept WireEnum = std::is_enum_v<Enum> && std::ranges::range<decltype(wireTable(Enum{}))>;

template <typename Enum>
concept ChannelMethod = WireEnum<Enum> && std::convertible_to<decltype(channelOf(Enum{})), const char *>;

// A struct that becomes a call's argument.
template <typename Value>
concept Arguments = std::same_as<decltype(std::declval<const Value &>().toVariant()), QVariant>;

// The code of a host error for arguments a method cannot take.
inline constexpr char badArguments[] = "bad_args";

template <WireEnum Enum>
QString wireName(Enum value)
{
    for (const WireName<Enum> &entry : wireTable(value)) {
        if (entry.value == value)
            return QString::fromLatin1(entry.name);
    }
    return {};
}

// None for a name the contract does not list.
template <WireEnum Enum>
std::optional<Enum> fromWire(const QString &name)
{
    for (const WireName<Enum> &entry : wireTable(Enum{})) {
        if (name == QLatin1String(entry.name))
            return entry.value;
    }
    return std::nullopt;
}

template <ChannelMethod M>
QString channelName(M method)
{
    return QString::fromLatin1(channelOf(method));
}

// The method a call names; MissingPluginException for one the contract does
// not list, as for a channel nobody answers.
template <ChannelMethod M>
M methodOf(const MethodCall &call)
{
    if (const std::optional<M> method = fromWire<M>(call.method))
        return *method;
    throw MissingPluginException(call.method, channelName(M{}));
}

// Host -> application, fire and forget (see ChannelMessenger::postAppMethod).
template <ChannelMethod M>
void post(ChannelMessenger &messenger, M method, const QVariant &arguments = {})
{
    messenger.postAppMethod(channelName(method), wireName(method), arguments);
}

// Argument checks of the host's methods, failing with "bad_args".
// The call's map: "<method> needs a map argument" otherwise.
QVariantMap mapArgument(const MethodCall &call);
// A text in the call's map: "<method> needs the text "<key>"" when the key
// holds no text.
QString textArgument(const MethodCall &call, const QString &key);

// The argument of the many methods that take one text: {<key>: <text>}.
template <const char *key>
struct TextArgs {
    QString text;

    QVariant toVariant() const { return QVariantMap{{QLatin1String(key), text}}; }
    // "bad_args" unless the argument is a map with the text under the key.
    static TextArgs fromCall(const MethodCall &call) { return {textArgument(call, QLatin1String(key))}; }
};

} // namespace ChannelContract
