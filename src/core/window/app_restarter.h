#pragma once

#include <QCoro/QCoroTask>

// Relaunches the application: the restart-required prompt's "Quit & Reopen".
class AppRestarter {
public:
    virtual ~AppRestarter() = default;

    // True when the relaunch was accepted; never fails.
    virtual QCoro::Task<bool> restartApp() = 0;
};
