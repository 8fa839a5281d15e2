/*
 * Connects the app to the host's menu bar in both directions. Updates are sent through _send,
 * which logs success at debug level and turns any std::exception into a warning. The host's menu
 * commands arrive as calls to the handler installed in the constructor. _handle maps each command
 * name to a member of the stored Callbacks: every command except the quit request fires its
 * callback synchronously, while the quit request awaits onRequestQuit. Replies to the host are
 * always empty.
 */
#include "menu_bar_manager_macos.h"

#include "shared/utils/app_logger.h"

using MenuBarChannel::Command;
using MenuBarChannel::Method;

MenuBarManagerMacOS::MenuBarManagerMacOS(ChannelMessenger &messenger)
    : m_channel(QString::fromLatin1(channelName), messenger)
{
    // The handler captures a copy of the shared flag as well as this, so a call that arrives after
    // the destructor sees false and returns without touching freed members.
    m_channel.setMethodCallHandler([this, alive = m_alive](const MethodCall &call) -> QCoro::Task<QVariant> {
        if (!*alive)
            co_return QVariant();
        co_return co_await _handle(call);
    });
}

MenuBarManagerMacOS::~MenuBarManagerMacOS()
{
    *m_alive = false;
    m_channel.setMethodCallHandler(nullptr);
}

void MenuBarManagerMacOS::setCallbacks(Callbacks callbacks)
{
    m_callbacks = std::move(callbacks);
}

namespace {

using Callback = std::function<void()> MenuBarManagerMacOS::Callbacks::*;

// The callback of a command that needs no waiting; none for the quit.
std::optional<Callback> callbackFor(Command command)
{
    using C = MenuBarManagerMacOS::Callbacks;
    // Returns a pointer to member so that _handle can test and call the chosen callback in one
    // place; the quit request gets none because its callback returns a task to await.
    switch (command) {
    case Command::onStartRecording:
        return &C::onStartRecording;
    case Command::onStopRecording:
        return &C::onStopRecording;
    case Command::onLiveRecording:
        return &C::onLiveRecording;
    case Command::onTranscribeFile:
        return &C::onTranscribeFile;
    case Command::onOpenSettings:
        return &C::onOpenSettings;
    case Command::onOpenHotkeySettings:
        return &C::onOpenHotkeySettings;
    case Command::onCheckForUpdates:
        return &C::onCheckForUpdates;
    case Command::onOpenAbout:
        return &C::onOpenAbout;
    case Command::onShowWindow:
        return &C::onShowWindow;
    case Command::onRequestQuit:
        break;
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<QVariant> MenuBarManagerMacOS::_handle(MethodCall call)
{
    const std::optional<Command> command = ChannelContract::fromWire<Command>(call.method);
    if (!command) {
        AppLogger::warning(QStringLiteral("Menu bar: Unknown method call: ") + call.method);
        co_return QVariant();
    }
    if (const std::optional<Callback> member = callbackFor(*command)) {
        // A missing Callbacks object or an empty function is skipped silently, so commands that
        // arrive before setCallbacks do nothing.
        if (m_callbacks && (*m_callbacks).*(*member))
            ((*m_callbacks).*(*member))();
        co_return QVariant();
    }
    // Reached only for onRequestQuit, the one known command that callbackFor maps to no member.
    if (m_callbacks && m_callbacks->onRequestQuit)
        co_await m_callbacks->onRequestQuit();
    co_return QVariant();
}

QCoro::Task<> MenuBarManagerMacOS::_send(Method method, QVariant arguments, QString success)
{
    try {
        QCoro::Task<QVariant> sending = m_channel.invoke(method, arguments);
        co_await sending;
        AppLogger::debug(success);
    } catch (const std::exception &error) {
        AppLogger::warning(QStringLiteral("Menu bar: %1 failed").arg(ChannelContract::wireName(method)),
                           error);
    }
}

// The senders below build their arguments outside any coroutine: g++ 12
// miscompiles braced initialisers inside a co_await expression.
QCoro::Task<> MenuBarManagerMacOS::updateStatus(QString status)
{
    return _send(Method::updateStatus, MenuBarChannel::StatusArgs{status}.toVariant(),
                 QStringLiteral("Menu bar status updated to: ") + status);
}

QCoro::Task<> MenuBarManagerMacOS::updateHotkey(QString hotkey, std::optional<QString> problem)
{
    return _send(Method::updateHotkey, MenuBarChannel::HotkeyArgs{hotkey, problem}.toVariant(),
                 QStringLiteral("Menu bar hotkey updated to: ") + hotkey);
}

QCoro::Task<> MenuBarManagerMacOS::updateModelLoaded(bool loaded, std::optional<QString> modelName)
{
    return _send(Method::updateModelLoaded, MenuBarChannel::ModelLoadedArgs{loaded, modelName}.toVariant(),
                 QStringLiteral("Menu bar model loaded status updated to: %1, model: %2")
                     .arg(loaded ? QStringLiteral("true") : QStringLiteral("false"),
                          modelName.value_or(QStringLiteral("null"))));
}

QCoro::Task<> MenuBarManagerMacOS::terminateNow()
{
    return _send(Method::terminateNow, QVariant(), QStringLiteral("Menu bar: terminate requested"));
}

QCoro::Task<bool> MenuBarManagerMacOS::isTrayShown()
{
    bool shown = false;
    try {
        QCoro::Task<QVariant> asking = m_channel.invoke(Method::isTrayShown, QVariant());
        const QVariant reply = co_await asking;
        // An error or any non-boolean reply counts as not shown.
        shown = reply.metaType().id() == QMetaType::Bool && reply.toBool();
    } catch (const std::exception &error) {
        AppLogger::warning(QStringLiteral("Menu bar: isTrayShown failed"), error);
    }
    co_return shown;
}
