/*
 * Answers the update channel's calls on Linux. Both check methods reply false, the last-check date
 * is a null QVariant, and the version call returns the build's version map.
 */
#include "update_host.h"

#include "build_version.h"
#include "platform/channels/contracts/sparkle_channel.h"

UpdateHost::UpdateHost(QObject *parent)
    : HostChannel(SparkleChannel::name, parent)
{}

UpdateHost::~UpdateHost() = default;

QVariantMap UpdateHost::versionReply()
{
    SparkleChannel::VersionReply reply;
    reply.version = BuildVersion::version();
    const QString commit = BuildVersion::commit();
    // An empty commit leaves buildNumber unset, so the map has no such key.
    if (!commit.isEmpty())
        reply.buildNumber = commit;
    return reply.toVariant().toMap();
}

QCoro::Task<QVariant> UpdateHost::handleCall(MethodCall call)
{
    using SparkleChannel::Method;
    switch (ChannelContract::methodOf<Method>(call)) {
    case Method::checkForUpdates:
    case Method::canCheckForUpdates:
        co_return false;
    case Method::getLastUpdateCheckDate:
        co_return QVariant();
    case Method::getAppVersion:
        co_return versionReply();
    }
    // Any method value not handled in the switch ends here with MissingPluginException.
    throw MissingPluginException(call.method, channel());
}
