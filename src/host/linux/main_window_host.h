#pragma once

#include "host/linux/host_channel.h"

#include <QPointer>
#include <QWindow>

// The host's side of the main-window channel (see MainWindowChannel): tells
// whether the main window is on screen for the user. The window lives in this process; the
// application hands it over once it exists.
class MainWindowHost : public HostChannel {
    Q_OBJECT

public:
    explicit MainWindowHost(QObject *parent = nullptr);
    ~MainWindowHost() override;

    // The main window; null (or destroyed) counts as not visible.
    void setWindow(QWindow *window);

    // Shown, neither minimised nor hidden, and exposed (mapped and not fully
    // covered as far as the window system reports it).
    bool isVisibleToUser() const;

protected:
    QCoro::Task<QVariant> handleCall(MethodCall call) override;

private:
    QPointer<QWindow> m_window;
};
