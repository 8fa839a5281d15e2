/*
 * Asks the host with one channel call whether the main window is on screen. Only a boolean true
 * reply counts as visible, and both caught exception kinds are logged as warnings.
 */
#include "main_window_macos.h"

#include "platform/channels/platform_exception.h"
#include "shared/utils/app_logger.h"

MainWindowMacOS::MainWindowMacOS(ChannelMessenger &messenger)
    : m_channel(QString::fromLatin1(channelName), messenger)
{}

QCoro::Task<bool> MainWindowMacOS::isVisibleToUser()
{
    bool visible = false;
    try {
        QCoro::Task<QVariant> asking = m_channel.invoke(MainWindowChannel::Method::isVisibleToUser);
        const QVariant reply = co_await asking;
        visible = reply.typeId() == QMetaType::Bool && reply.toBool();
    } catch (const PlatformException &error) {
        AppLogger::warning(QStringLiteral("Failed to check main window visibility"), error);
    } catch (const MissingPluginException &error) {
        AppLogger::warning(QStringLiteral("Failed to check main window visibility"), error);
    }
    // Exceptions of other types are not caught here and reach the caller.
    co_return visible;
}
