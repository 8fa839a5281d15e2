#pragma once

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QString>

#include <functional>

// Asks the desktop's file manager to show a file selected, through the
// freedesktop "org.freedesktop.FileManager1" interface on the session bus.
class FileManagerReveal {
public:
    using BusConnection = std::function<QDBusConnection()>;

    static constexpr auto service = "org.freedesktop.FileManager1";
    static constexpr auto objectPath = "/org/freedesktop/FileManager1";
    // Long enough for the bus to start an activatable file manager.
    static constexpr int replyTimeoutMs = 5000;

    // The bus is reached only when a file is shown (a session without one
    // costs nothing until then).
    explicit FileManagerReveal(BusConnection bus = &QDBusConnection::sessionBus);

    // True when a file manager answered ShowItems without an error.
    QCoro::Task<bool> showItem(QString absolutePath) const;

private:
    BusConnection m_bus;
};
