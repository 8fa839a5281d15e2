#pragma once

#include "host/linux/host_channel.h"
#include "platform/channels/contracts/menu_bar_channel.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include <optional>

// What the application last told the menu; none until it has said anything.
struct MenuBarHostState {
    std::optional<QString> status;
    std::optional<QString> hotkey;
    std::optional<QString> hotkeyProblem; // none while the hotkey works
    std::optional<bool> modelLoaded;
    std::optional<QString> modelName;
};

// The host's side of the status-bar menu channel (see MenuBarChannel):
// remembers the state the application sends (TrayMenu shows it), carries the
// menu's commands to the application through sendCommand and ends the
// process on terminateNow.
class MenuBarHost : public HostChannel {
    Q_OBJECT

public:
    explicit MenuBarHost(QObject *parent = nullptr);
    ~MenuBarHost() override;

    const MenuBarHostState &state() const { return m_state; }

    // A menu command to the application; any thread once installed, ignored
    // when not installed.
    void sendCommand(MenuBarChannel::Command command);
    // Whoever shows the menu says whether it is in a tray; none: it is not.
    void setTrayShownQuery(std::function<bool()> query) { m_trayShown = std::move(query); }

signals:
    void stateChanged();
    // Emitted just before the process is asked to quit.
    void terminateRequested();

protected:
    QCoro::Task<QVariant> handleCall(MethodCall call) override;

private:
    QVariant _handle(const MethodCall &call);

    MenuBarHostState m_state;
    std::function<bool()> m_trayShown;
};
