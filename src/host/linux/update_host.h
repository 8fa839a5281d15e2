#pragma once

#include "host/linux/host_channel.h"

#include <QVariant>

// The host's side of the update channel (see SparkleChannel) on Linux. A
// Linux install is updated by the system's package manager, so no check can
// start here and there is never a last-check date; the version is the build's
// own: the project version, and the git commit when it was built from a
// checkout.
class UpdateHost : public HostChannel {
    Q_OBJECT

public:
    explicit UpdateHost(QObject *parent = nullptr);
    ~UpdateHost() override;

    // {"version": "0.1.0", "buildNumber": "<commit>"}; no "buildNumber"
    // when the build knew no commit.
    static QVariantMap versionReply();

protected:
    QCoro::Task<QVariant> handleCall(MethodCall call) override;
};
