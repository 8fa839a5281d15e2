#pragma once

#include "core/update/app_version.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <optional>

// Software updates, as far as the host's update framework offers them. None
// of these fails on a host error: they answer false, none or "Unknown".
class UpdateService {
public:
    virtual ~UpdateService() = default;

    // True when the host started a check (it shows its own dialog).
    virtual QCoro::Task<bool> checkForUpdates() = 0;
    virtual QCoro::Task<bool> canCheckForUpdates() = 0;
    virtual QCoro::Task<std::optional<QDateTime>> getLastUpdateCheckDate() = 0;
    virtual QCoro::Task<AppVersion> getAppVersion() = 0;
};
