/*
 * Sends change notifications and a model-switch request from this window to the main window over
 * InterWindowChannel, building a fresh MethodChannel on the stored messenger for each call. The
 * notify methods turn any std::exception into false plus a warning that names the change.
 * switchModel returns none when the main window accepted, and otherwise the reason text.
 */
#include "inter_window_notifier_macos.h"

#include "platform/channels/contracts/inter_window_channel.h"
#include "platform/channels/method_channel.h"
#include "shared/utils/app_logger.h"

InterWindowNotifierMacOS::InterWindowNotifierMacOS(ChannelMessenger &messenger)
    : m_messenger(messenger)
{}

ChannelMessenger &InterWindowNotifierMacOS::messenger()
{
    // A function-local static is initialised once, on first use, even across threads; holding it
    // through a pointer means no destructor runs at exit.
    static auto *instance = new ChannelMessenger();
    return *instance;
}

QString InterWindowNotifierMacOS::subject(Change change)
{
    switch (change) {
    case Change::model:
        return QStringLiteral("model change");
    case Change::transcriptionSettings:
        return QStringLiteral("transcription settings change");
    case Change::dictionary:
        return QStringLiteral("dictionary change");
    case Change::settings:
        // Settings shares the default line below, which also covers any value outside the listed
        // cases.
        break;
    }
    return QStringLiteral("settings change");
}

QCoro::Task<bool> InterWindowNotifierMacOS::notifySettingsChanged(Change change)
{
    using InterWindowChannel::Method;
    QString failure;
    try {
        QCoro::Task<QVariant> notifying =
            MethodChannel(InterWindowChannel::name, m_messenger).invoke(Method::settingsChanged);
        co_await notifying;
    } catch (const std::exception &error) {
        // The text is kept so that the warning can be written after the catch block rather than
        // inside the handler.
        failure = *LoggedError(error).text();
    }
    // A null string means nothing was thrown; the reply's content is not checked, so any answer
    // counts as delivered.
    if (failure.isNull())
        co_return true;
    AppLogger::warning(
        QStringLiteral("Failed to notify main window of %1: %2").arg(subject(change), failure));
    co_return false;
}

QCoro::Task<bool> InterWindowNotifierMacOS::notifyHotkeyChanged(QString hotkey)
{
    using InterWindowChannel::Method;
    QString failure;
    try {
        QCoro::Task<QVariant> notifying =
            MethodChannel(InterWindowChannel::name, m_messenger).invoke(Method::hotkeyChanged, hotkey);
        co_await notifying;
    } catch (const std::exception &error) {
        failure = *LoggedError(error).text();
    }
    if (failure.isNull())
        co_return true;
    AppLogger::warning(QStringLiteral("Failed to notify main window of hotkey change: ") + failure);
    co_return false;
}

QCoro::Task<std::optional<QString>> InterWindowNotifierMacOS::switchModel(QString model)
{
    using InterWindowChannel::Method;
    std::optional<QString> refused;
    try {
        QCoro::Task<QVariant> asking =
            MethodChannel(InterWindowChannel::name, m_messenger).invoke(Method::switchModel, model);
        co_await asking;
    } catch (const PlatformException &error) {
        // The main window's own reason, as it gave it.
        refused = error.code() == QLatin1String(InterWindowChannel::switchRefused) ? error.message()
                                                                                   : error.toString();
    } catch (const std::exception &error) {
        refused = *LoggedError(error).text();
    }
    if (refused)
        AppLogger::warning(QStringLiteral("Main window did not switch to model %1: %2").arg(model, *refused));
    co_return refused;
}
