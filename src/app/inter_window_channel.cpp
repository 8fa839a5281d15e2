/*
 * Both ends of the inter-window channel. The free functions send a hotkey or settings change
 * through an InterWindowNotifierMacOS on the given messenger. InterWindowHandler registers a
 * lambda on a messenger and maps each incoming method to its Actions. A shared flag captured by
 * that lambda tracks the handler's lifetime, so calls arriving after its destruction return an
 * empty QVariant without touching it.
 */
#include "inter_window_channel.h"

#include "platform/channels/method_channel.h"
#include "platform/macos/inter_window_notifier_macos.h"
#include "shared/utils/app_logger.h"

namespace InterWindowChannel {

ChannelMessenger &messenger()
{
    return InterWindowNotifierMacOS::messenger();
}

QCoro::Task<> notifyHotkeyChanged(QString hotkey, ChannelMessenger &messenger)
{
    // The notifier lives in the coroutine frame, so it outlasts the awaited task; the bool result
    // is discarded.
    InterWindowNotifierMacOS notifier(messenger);
    QCoro::Task<bool> notifying = notifier.notifyHotkeyChanged(std::move(hotkey));
    co_await notifying;
}

QCoro::Task<> notifySettingsChanged(ChannelMessenger &messenger)
{
    InterWindowNotifierMacOS notifier(messenger);
    QCoro::Task<bool> notifying = notifier.notifySettingsChanged(InterWindowNotifier::Change::settings);
    co_await notifying;
}

} // namespace InterWindowChannel

InterWindowHandler::InterWindowHandler(Actions actions)
    : m_actions(std::move(actions))
{}

InterWindowHandler::~InterWindowHandler()
{
    *m_alive = false;
    if (m_installedOn)
        m_installedOn->setHostMethodHandler(InterWindowChannel::name, nullptr);
}

void InterWindowHandler::install(ChannelMessenger &messenger)
{
    // Only the latest messenger is remembered, so the destructor unregisters from that one alone.
    m_installedOn = &messenger;
    messenger.setHostMethodHandler(InterWindowChannel::name,
                                   [this, alive = m_alive](const MethodCall &call) -> QCoro::Task<QVariant> {
                                       if (!*alive)
                                           co_return QVariant();
                                       co_return co_await handle(call);
                                   });
}

QCoro::Task<QVariant> InterWindowHandler::handle(MethodCall call)
{
    using InterWindowChannel::Method;
    AppLogger::info(QStringLiteral("Received method call: ") + call.method);
    // An unrecognised wire name is answered with an empty QVariant instead of an error.
    const std::optional<Method> method = ChannelContract::fromWire<Method>(call.method);
    if (!method) {
        AppLogger::warning(QStringLiteral("Unknown method call: ") + call.method);
        co_return QVariant();
    }
    switch (*method) {
    case Method::hotkeyChanged: {
        // An argument that is not a string, or is empty, is ignored. Otherwise the hotkey is
        // re-registered first and then stored.
        const QString hotkey =
            call.arguments.typeId() == QMetaType::QString ? call.arguments.toString() : QString();
        if (!hotkey.isEmpty()) {
            AppLogger::info(QStringLiteral("Hotkey changed from settings window: ") + hotkey);
            if (m_actions.changeHotkey)
                co_await m_actions.changeHotkey(hotkey);
            if (m_actions.updateHotkey)
                co_await m_actions.updateHotkey(hotkey);
        }
        break;
    }
    case Method::settingsChanged:
        // Settings first: the dictionary prompt depends on them.
        if (m_actions.reloadSettings)
            co_await m_actions.reloadSettings();
        if (m_actions.reloadDictionary)
            co_await m_actions.reloadDictionary();
        break;
    case Method::switchModel: {
        const QString model =
            call.arguments.typeId() == QMetaType::QString ? call.arguments.toString() : QString();
        // refused starts as a reason, so an empty model name or a missing action is refused just
        // like a failed switch.
        std::optional<QString> refused = QStringLiteral("No model to switch to");
        if (!model.isEmpty() && m_actions.switchModel) {
            AppLogger::info(QStringLiteral("Model chosen in the settings window: ") + model);
            QCoro::Task<std::optional<QString>> switching = m_actions.switchModel(model);
            refused = co_await switching;
        }
        // A refusal leaves the task as a PlatformException coded switchRefused, carrying the
        // reason as its message.
        if (refused)
            throw PlatformException(QString::fromLatin1(InterWindowChannel::switchRefused), *refused);
        break;
    }
    }
    // Every recognised method that does not throw answers true, including a hotkey change with an
    // empty argument.
    co_return true;
}
