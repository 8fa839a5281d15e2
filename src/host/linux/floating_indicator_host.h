#pragma once

#include "host/linux/escape_key_grab.h"
#include "host/linux/host_channel.h"
#include "host/linux/indicator_panel.h"

#include <QObject>
#include <QString>

// The host's side of the floating-indicator channel (see
// FloatingIndicatorChannel): shows and hides the indicator panel, feeds it
// levels and the hotkey. While the panel is up
// Escape is watched desktop-wide; clicks and Escape presses are signalled
// (LinuxHost forwards them on the event channel).
//
// Levels while the panel is hidden fail with the contract's "not visible"
// error: the application expects that when it hid the panel while levels
// were still on their way.
class FloatingIndicatorHost : public HostChannel {
    Q_OBJECT

public:
    explicit FloatingIndicatorHost(QObject *parent = nullptr);
    ~FloatingIndicatorHost() override;

    IndicatorPanel &panel() { return m_panel; }
    const EscapeKeyGrab &escapeKey() const { return m_escape; }

signals:
    void panelClicked();
    void escapePressed();

protected:
    QCoro::Task<QVariant> handleCall(MethodCall call) override;

private:
    QVariant _handle(const MethodCall &call);
    bool _show();
    void _hide();

    IndicatorPanel m_panel;
    EscapeKeyGrab m_escape;
};
