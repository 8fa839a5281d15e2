/*
 * Sends restartApp on the text-output channel and reduces every outcome to a bool, logging
 * failures instead of passing them on.
 */
#include "app_restart_service.h"

#include "shared/utils/app_logger.h"

AppRestartService::AppRestartService(ChannelMessenger &messenger)
    : m_channel(QString::fromLatin1(channelName), messenger)
{}

QCoro::Task<bool> AppRestartService::restartApp()
{
    AppLogger::info(QStringLiteral("Requesting app restart"));
    bool accepted = false;
    try {
        QCoro::Task<QVariant> asking = m_channel.invoke(TextOutputChannel::Method::restartApp);
        const QVariant reply = co_await asking;
        // Only a bool true counts; a null reply or a value of any other type leaves false.
        accepted = reply.metaType().id() == QMetaType::Bool && reply.toBool();
    } catch (const PlatformException &platform) {
        AppLogger::error(QStringLiteral("Failed to restart app: ") + platform.message(), platform);
    } catch (const std::exception &error) {
        AppLogger::error(QStringLiteral("Failed to restart app"), error);
    }
    co_return accepted;
}
