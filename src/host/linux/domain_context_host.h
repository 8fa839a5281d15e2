#pragma once

#include "host/linux/frontmost_window.h"
#include "host/linux/host_channel.h"

#include <QVariant>

// The host's side of the domain-context channel (see DomainContextChannel):
// suggests a vocabulary domain for the application in front. On X11 that is
// the active window's program; without X11 (or with no active window) the
// answer is none.
class DomainContextHost : public HostChannel {
    Q_OBJECT

public:
    explicit DomainContextHost(QObject *parent = nullptr);
    ~DomainContextHost() override;

    // The reply for a window: "appName" (WM_CLASS class, else the program,
    // else the title), "bundleId" (the program's file name) and, when the
    // table knows the application, "suggestedDomain"; empty texts are left out.
    static QVariantMap replyFor(const FrontmostWindow &window);

protected:
    QCoro::Task<QVariant> handleCall(MethodCall call) override;
};
