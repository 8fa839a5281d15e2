#pragma once

#include "shared/registry/registry.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

// The settings window's side of the one-way inter-window channel: after a
// change is stored, the main window is told to catch up. Sending never fails
// towards the caller: a failure is logged with the line for what changed and
// dropped, since the main window reads the store again at its next reload.
class InterWindowSender {
public:
    // What changed; decides the warning logged when the message is lost.
    enum class Change { settings, model, transcriptionSettings, dictionary };

    virtual ~InterWindowSender() = default;

    virtual QCoro::Task<> settingsChanged(Change what) = 0;
    virtual QCoro::Task<> hotkeyChanged(QString hotkey) = 0;

    // "Failed to notify main window of <what> change: ".
    static QString failurePrefix(Change what);
};

// The settings window's registry overrides this with the channel to the main
// window. Without the override there is no main window to tell: each message
// is logged as not delivered.
extern const Provider<std::shared_ptr<InterWindowSender>> interWindowSenderProvider;
