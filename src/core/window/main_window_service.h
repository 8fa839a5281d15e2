#pragma once

#include <QCoro/QCoroTask>

// Whether the main window is on screen, so that a dictation started there
// needs no floating indicator.
class MainWindowService {
public:
    virtual ~MainWindowService() = default;

    // Never fails: anything but a clear "visible" counts as not visible (the
    // indicator is then shown, which is the safe side).
    virtual QCoro::Task<bool> isVisibleToUser() = 0;
};
