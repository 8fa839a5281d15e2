#include "inter_window_channel.h"

#include "shared/utils/app_logger.h"

namespace InterWindowChannel {

ChannelMessenger &messenger()
{
    // Never destroyed, like the host's messenger: windows may still call late.
    static auto *instance = new ChannelMessenger();
    return *instance;
}

QCoro::Task<> notifyHotkeyChanged(QString hotkey, ChannelMessenger &messenger)
{
    try {
        co_await messenger.invokeHostMethod(QString::fromLatin1(name), QStringLiteral("hotkeyChanged"),
                                            hotkey);
    } catch (const std::exception &error) {
        AppLogger::warning(QStringLiteral("Failed to notify main window of hotkey change: ") +
                           *LoggedError(error).text());
    }
}

QCoro::Task<> notifySettingsChanged(ChannelMessenger &messenger)
{
    try {
        co_await messenger.invokeHostMethod(QString::fromLatin1(name), QStringLiteral("settingsChanged"));
    } catch (const std::exception &error) {
        AppLogger::warning(QStringLiteral("Failed to notify main window of settings change: ") +
                           *LoggedError(error).text());
    }
}

} // namespace InterWindowChannel

InterWindowHandler::InterWindowHandler(Actions actions)
    : m_actions(std::move(actions))
{}

InterWindowHandler::~InterWindowHandler()
{
    *m_alive = false;
    if (m_installedOn)
        m_installedOn->setHostMethodHandler(QString::fromLatin1(InterWindowChannel::name), nullptr);
}

void InterWindowHandler::install(ChannelMessenger &messenger)
{
    m_installedOn = &messenger;
    messenger.setHostMethodHandler(QString::fromLatin1(InterWindowChannel::name),
                                   [this, alive = m_alive](const MethodCall &call) -> QCoro::Task<QVariant> {
                                       if (!*alive)
                                           co_return QVariant();
                                       co_return co_await handle(call);
                                   });
}

QCoro::Task<QVariant> InterWindowHandler::handle(MethodCall call)
{
    AppLogger::info(QStringLiteral("Received method call: ") + call.method);
    if (call.method == QLatin1String("hotkeyChanged")) {
        const QString hotkey =
            call.arguments.typeId() == QMetaType::QString ? call.arguments.toString() : QString();
        if (!hotkey.isEmpty()) {
            AppLogger::info(QStringLiteral("Hotkey changed from settings window: ") + hotkey);
            if (m_actions.changeHotkey)
                co_await m_actions.changeHotkey(hotkey);
            if (m_actions.updateHotkey)
                co_await m_actions.updateHotkey(hotkey);
        }
        co_return true;
    }
    if (call.method == QLatin1String("settingsChanged")) {
        // Settings first: the dictionary prompt depends on them.
        if (m_actions.reloadSettings)
            co_await m_actions.reloadSettings();
        if (m_actions.reloadDictionary)
            co_await m_actions.reloadDictionary();
        co_return true;
    }
    AppLogger::warning(QStringLiteral("Unknown method call: ") + call.method);
    co_return QVariant();
}
