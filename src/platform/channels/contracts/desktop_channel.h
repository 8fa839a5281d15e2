#pragma once

#include "platform/channels/contracts/channel_contract.h"

// "quillet/desktop": what the desktop session offers the application. The
// event channel sends {"type": "colorSchemeChanged", "prefersDark": <bool>}
// whenever the desktop's light or dark preference changes, and the Support
// map with {"type": "supportChanged"} whenever that changes (a Wayland
// session finds its insertion method at the first dictation).
namespace DesktopChannel {

inline constexpr char name[] = "quillet/desktop";
inline constexpr char eventsName[] = "quillet/desktop_events";

enum class Method {
    getDesktopSupport, // -> Support
    getColorScheme,    // -> ColorScheme
};
constexpr const char *channelOf(Method)
{
    return name;
}
constexpr auto wireTable(Method)
{
    return std::to_array<ChannelContract::WireName<Method>>({
        {Method::getDesktopSupport, "getDesktopSupport"},
        {Method::getColorScheme, "getColorScheme"},
    });
}

namespace Key {
inline constexpr char globalHotkeys[] = "globalHotkeys";
inline constexpr char automaticPaste[] = "automaticPaste";
inline constexpr char prefersDark[] = "prefersDark";
inline constexpr char type[] = "type";
inline constexpr char insertion[] = "insertion";
} // namespace Key

inline constexpr char colorSchemeChangedType[] = "colorSchemeChanged";
inline constexpr char supportChangedType[] = "supportChanged";

struct Support {
    bool globalHotkeys = false;
    bool automaticPaste = false;
    // How dictated text reaches applications, for the user ("typed through
    // wtype"); optional, empty when the host does not say.
    QString insertion;

    QVariant toVariant() const;
    // None unless the reply is a map with both bools.
    static std::optional<Support> fromReply(const QVariant &reply);

    QVariant toChangeEvent() const;
    // None for anything but a support change event.
    static std::optional<Support> fromChangeEvent(const QVariant &event);
};

struct ColorScheme {
    bool prefersDark = false;

    QVariant toVariant() const;
    // None unless the reply is a map with the bool "prefersDark".
    static std::optional<ColorScheme> fromReply(const QVariant &reply);

    // The change event carries the same value, with its type.
    QVariant toChangeEvent() const;
    // None for anything but a change event.
    static std::optional<ColorScheme> fromChangeEvent(const QVariant &event);
};

} // namespace DesktopChannel
