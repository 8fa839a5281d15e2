#pragma once

#include "platform/channels/contracts/channel_contract.h"

// "com.quillet.macos/menu_bar": the status-bar menu. The application tells
// the host what the menu shows; the host calls the application with the
// command the user chose (no arguments, no answer).
namespace MenuBarChannel {

inline constexpr char name[] = "com.quillet.macos/menu_bar";

// Application -> host; all answer none.
enum class Method {
    updateStatus,      // StatusArgs
    updateHotkey,      // HotkeyArgs
    updateModelLoaded, // ModelLoadedArgs
    terminateNow,      // ends the process after answering
    isTrayShown,       // -> bool: the menu's icon sits in a system tray now
};
constexpr const char *channelOf(Method)
{
    return name;
}
constexpr auto wireTable(Method)
{
    return std::to_array<ChannelContract::WireName<Method>>({
        {Method::updateStatus, "updateStatus"},
        {Method::updateHotkey, "updateHotkey"},
        {Method::updateModelLoaded, "updateModelLoaded"},
        {Method::terminateNow, "terminateNow"},
        {Method::isTrayShown, "isTrayShown"},
    });
}

// Host -> application: the menu commands.
enum class Command {
    onStartRecording,
    onStopRecording,
    onLiveRecording,
    onTranscribeFile,
    onOpenSettings,
    onOpenHotkeySettings,
    onCheckForUpdates,
    onOpenAbout,
    onRequestQuit,
    onShowWindow,
};
constexpr const char *channelOf(Command)
{
    return name;
}
constexpr auto wireTable(Command)
{
    return std::to_array<ChannelContract::WireName<Command>>({
        {Command::onStartRecording, "onStartRecording"},
        {Command::onStopRecording, "onStopRecording"},
        {Command::onLiveRecording, "onLiveRecording"},
        {Command::onTranscribeFile, "onTranscribeFile"},
        {Command::onOpenSettings, "onOpenSettings"},
        {Command::onOpenHotkeySettings, "onOpenHotkeySettings"},
        {Command::onCheckForUpdates, "onCheckForUpdates"},
        {Command::onOpenAbout, "onOpenAbout"},
        {Command::onRequestQuit, "onRequestQuit"},
        {Command::onShowWindow, "onShowWindow"},
    });
}

namespace Key {
inline constexpr char status[] = "status";
inline constexpr char hotkey[] = "hotkey";
inline constexpr char problem[] = "problem";
inline constexpr char loaded[] = "loaded";
inline constexpr char modelName[] = "modelName";
} // namespace Key

using StatusArgs = ChannelContract::TextArgs<Key::status>;

// The hotkey in its stored form, and why it does not work when it does not.
struct HotkeyArgs {
    QString text;
    std::optional<QString> problem;

    QVariant toVariant() const;
    // "bad_args" unless the argument is a map with the text "hotkey".
    static HotkeyArgs fromCall(const MethodCall &call);
};

struct ModelLoadedArgs {
    bool loaded = false;
    std::optional<QString> modelName;

    QVariant toVariant() const;
    // "bad_args" unless the argument is a map with the bool "loaded".
    static ModelLoadedArgs fromCall(const MethodCall &call);
};

} // namespace MenuBarChannel
