#include "menu_bar_manager_macos.h"

#include "shared/utils/app_logger.h"

MenuBarManagerMacOS::MenuBarManagerMacOS(ChannelMessenger &messenger)
    : m_channel(QString::fromLatin1(channelName), messenger)
{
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

using Command = std::function<void()> MenuBarManagerMacOS::Callbacks::*;

// The menu commands that need no waiting, by method name.
std::optional<Command> commandFor(const QString &method)
{
    using C = MenuBarManagerMacOS::Callbacks;
    static const std::pair<const char *, Command> commands[] = {
        {"onStartRecording", &C::onStartRecording},   {"onLiveRecording", &C::onLiveRecording},
        {"onStopRecording", &C::onStopRecording},     {"onOpenSettings", &C::onOpenSettings},
        {"onCheckForUpdates", &C::onCheckForUpdates}, {"onOpenAbout", &C::onOpenAbout},
        {"onTranscribeFile", &C::onTranscribeFile},
    };
    for (const auto &[name, member] : commands) {
        if (method == QLatin1String(name))
            return member;
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<QVariant> MenuBarManagerMacOS::_handle(MethodCall call)
{
    if (const auto member = commandFor(call.method)) {
        if (m_callbacks && (*m_callbacks).*(*member))
            ((*m_callbacks).*(*member))();
        co_return QVariant();
    }
    if (call.method == QLatin1String("onRequestQuit")) {
        if (m_callbacks && m_callbacks->onRequestQuit)
            co_await m_callbacks->onRequestQuit();
        co_return QVariant();
    }
    AppLogger::warning(QStringLiteral("Menu bar: Unknown method call: ") + call.method);
    co_return QVariant();
}

QCoro::Task<> MenuBarManagerMacOS::_send(QString method, QVariant arguments, QString success)
{
    try {
        co_await m_channel.invokeMethod(method, arguments);
        AppLogger::debug(success);
    } catch (const std::exception &error) {
        AppLogger::warning(QStringLiteral("Menu bar: %1 failed").arg(method), error);
    }
}

// The senders below build their arguments outside any coroutine: g++ 12
// miscompiles braced initialisers inside a co_await expression.
QCoro::Task<> MenuBarManagerMacOS::updateStatus(QString status)
{
    return _send(QStringLiteral("updateStatus"), QVariantMap{{QStringLiteral("status"), status}},
                 QStringLiteral("Menu bar status updated to: ") + status);
}

QCoro::Task<> MenuBarManagerMacOS::updateHotkey(QString hotkey)
{
    return _send(QStringLiteral("updateHotkey"), QVariantMap{{QStringLiteral("hotkey"), hotkey}},
                 QStringLiteral("Menu bar hotkey updated to: ") + hotkey);
}

QCoro::Task<> MenuBarManagerMacOS::updateModelLoaded(bool loaded, std::optional<QString> modelName)
{
    QVariantMap arguments{{QStringLiteral("loaded"), loaded}};
    if (modelName)
        arguments.insert(QStringLiteral("modelName"), *modelName);
    return _send(QStringLiteral("updateModelLoaded"), arguments,
                 QStringLiteral("Menu bar model loaded status updated to: %1, model: %2")
                     .arg(loaded ? QStringLiteral("true") : QStringLiteral("false"),
                          modelName.value_or(QStringLiteral("null"))));
}

QCoro::Task<> MenuBarManagerMacOS::terminateNow()
{
    return _send(QStringLiteral("terminateNow"), QVariant(), QStringLiteral("Menu bar: terminate requested"));
}
