/*
 * Makes one blocking call on the session bus to the control service and sorts the reply into
 * answered, not running or failed.
 */
#include "control_bus_client.h"

#include "control_bus_service.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>

namespace ControlBusClient {

Reply call(const QString &method, int timeoutMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return {Reply::Outcome::notRunning, {}};
    const QDBusMessage request = QDBusMessage::createMethodCall(
        ControlBus::serviceName, ControlBus::objectPath, ControlBus::interfaceName, method);
    const QDBusMessage reply = bus.call(request, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // Nobody owns the name (the bus found no file to start a service by it either).
        if (QDBusError(reply).type() == QDBusError::ServiceUnknown ||
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
            return {Reply::Outcome::notRunning, {}};
        // Any other error, a timeout included, counts as failed and carries the bus's message for
        // the caller to show.
        return {Reply::Outcome::failed, reply.errorMessage()};
    }
    // Only the first reply argument is read, as a string; a method with no return value, such as
    // Toggle, gives an empty value.
    const QString value = reply.arguments().isEmpty() ? QString() : reply.arguments().constFirst().toString();
    return {Reply::Outcome::answered, value};
}

} // namespace ControlBusClient
