#pragma once

#include "host/linux/host_channel.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

// What the application last told the menu; none until it has said anything.
struct MenuBarHostState {
    std::optional<QString> status;
    std::optional<QString> hotkey;
    std::optional<bool> modelLoaded;
    std::optional<QString> modelName;
};

// The host's side of the status-bar menu channel: remembers the state the
// application sends (TrayMenu shows it), carries the menu's commands to the
// application through sendCommand and ends the process on "terminateNow".
class MenuBarHost : public HostChannel {
    Q_OBJECT

public:
    static inline const QString channelName = QStringLiteral("com.quillet.macos/menu_bar");

    explicit MenuBarHost(QObject *parent = nullptr);
    ~MenuBarHost() override;

    const MenuBarHostState &state() const { return m_state; }

    // A menu command ("onStartRecording", ...) to the application; any thread
    // once installed, ignored when not installed.
    void sendCommand(const QString &method);

signals:
    void stateChanged();
    // Emitted just before the process is asked to quit.
    void terminateRequested();

protected:
    QCoro::Task<QVariant> handleCall(MethodCall call) override;

private:
    QVariant _handle(const MethodCall &call);
    static QVariantMap _argumentMap(const MethodCall &call);
    static QString _requiredText(const MethodCall &call, const QString &key);

    MenuBarHostState m_state;
};
