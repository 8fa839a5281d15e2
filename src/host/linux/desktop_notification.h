#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// A desktop notification through org.freedesktop.Notifications on the
// session bus (every desktop's notification daemon).
class DesktopNotification {
public:
    static constexpr char service[] = "org.freedesktop.Notifications";
    static constexpr char path[] = "/org/freedesktop/Notifications";

    // True when the notification daemon took it.
    static QCoro::Task<bool> send(QString summary, QString body);
};
