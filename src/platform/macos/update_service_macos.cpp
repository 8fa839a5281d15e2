/*
 * Turns each update-service call into a single method-channel invocation through _ask, which
 * catches host platform errors and a missing plugin, logs them with a short description of the
 * attempt, and yields none in their place. _askBool narrows a reply to a strict boolean. The date
 * and version getters decode their replies with SparkleChannel's helpers and fall back to none or
 * to AppVersion's own defaults.
 */
#include "update_service_macos.h"

#include "platform/channels/platform_exception.h"
#include "shared/utils/app_logger.h"

UpdateServiceMacOS::UpdateServiceMacOS(ChannelMessenger &messenger)
    : m_channel(QString::fromLatin1(channelName), messenger)
{}

QCoro::Task<std::optional<QVariant>> UpdateServiceMacOS::_ask(SparkleChannel::Method method, QString what)
{
    // Starts empty, so a caught exception leaves the result as none; any other exception type
    // propagates to the caller.
    std::optional<QVariant> reply;
    try {
        QCoro::Task<QVariant> asking = m_channel.invoke(method);
        reply = co_await asking;
    } catch (const PlatformException &error) {
        AppLogger::error(QStringLiteral("Failed to %1: %2").arg(what, error.message()), error);
    } catch (const MissingPluginException &error) {
        AppLogger::error(QStringLiteral("Failed to %1").arg(what), error);
    }
    co_return reply;
}

QCoro::Task<bool> UpdateServiceMacOS::_askBool(SparkleChannel::Method method, QString what)
{
    QCoro::Task<std::optional<QVariant>> asking = _ask(method, what);
    const std::optional<QVariant> reply = co_await asking;
    // Only a reply whose type is really bool counts: a string "true" or an integer 1 gives false,
    // as does no reply at all.
    co_return reply && reply->metaType().id() == QMetaType::Bool && reply->toBool();
}

QCoro::Task<bool> UpdateServiceMacOS::checkForUpdates()
{
    AppLogger::info(QStringLiteral("Checking for updates"));
    QCoro::Task<bool> asking =
        _askBool(SparkleChannel::Method::checkForUpdates, QStringLiteral("check for updates"));
    const bool started = co_await asking;
    co_return started;
}

QCoro::Task<bool> UpdateServiceMacOS::canCheckForUpdates()
{
    QCoro::Task<bool> asking = _askBool(SparkleChannel::Method::canCheckForUpdates,
                                        QStringLiteral("check if updates can be checked"));
    const bool can = co_await asking;
    co_return can;
}

QCoro::Task<std::optional<QDateTime>> UpdateServiceMacOS::getLastUpdateCheckDate()
{
    QCoro::Task<std::optional<QVariant>> asking =
        _ask(SparkleChannel::Method::getLastUpdateCheckDate, QStringLiteral("get last update check date"));
    const std::optional<QVariant> reply = co_await asking;
    // An invalid variant, such as an empty host reply, gives none without a log line; only text
    // that fails to parse is logged.
    if (!reply || !reply->isValid())
        co_return std::nullopt;
    const QString text = reply->toString();
    std::optional<QDateTime> date = SparkleChannel::parseDate(text);
    if (!date)
        AppLogger::error(QStringLiteral("Failed to parse last update check date: ") + text);
    co_return date;
}

QCoro::Task<AppVersion> UpdateServiceMacOS::getAppVersion()
{
    QCoro::Task<std::optional<QVariant>> asking =
        _ask(SparkleChannel::Method::getAppVersion, QStringLiteral("get app version"));
    const std::optional<QVariant> reply = co_await asking;
    AppVersion version;
    // Each field falls back on its own, so a map with only a version keeps the default build
    // number.
    if (reply) {
        if (const auto map = SparkleChannel::VersionReply::fromReply(*reply)) {
            version.version = map->version.value_or(version.version);
            version.buildNumber = map->buildNumber.value_or(version.buildNumber);
        }
    }
    co_return version;
}
