/*
 * Exports this object on the session bus and takes the well-known name, then routes each incoming
 * control call through a same-user check to the handler the application set. claim registers the
 * object before the name so that early calls are answered, and withdraws the object again when the
 * name cannot be had. The destructor undoes both only after a successful claim. publishStatus
 * feeds the StateChanged signal, and Status falls back to the last published value when no status
 * handler is set.
 */
#include "control_bus_service.h"

#include "shared/utils/app_logger.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

#include <unistd.h>

ControlBusService::ControlBusService(QObject *parent)
    : QObject(parent)
{}

ControlBusService::~ControlBusService()
{
    // Without a successful claim nothing was registered here, so there is nothing to take back.
    if (!m_claimed)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(ControlBus::objectPath);
    bus.unregisterService(ControlBus::serviceName);
}

ControlBusService::Claim ControlBusService::claim()
{
    // A second claim after success does no bus work.
    if (m_claimed)
        return Claim::claimed;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) {
        AppLogger::warning(QStringLiteral("No session bus: `quillet toggle` and the like cannot reach "
                                          "this instance"));
        return Claim::noBus;
    }
    // The object first, so that a call arriving as soon as the name is ours is answered.
    if (!bus.registerObject(ControlBus::objectPath, this,
                            QDBusConnection::ExportScriptableSlots |
                                QDBusConnection::ExportScriptableSignals)) {
        AppLogger::warning(QStringLiteral("The control object could not be exported: ") +
                           bus.lastError().message());
        return Claim::noBus;
    }
    // DontQueueService with DontAllowReplacement means the name is either had now or not at all:
    // this process never waits in line for it, and a later instance cannot take it away.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus.interface()->registerService(ControlBus::serviceName, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_claimed = true;
        AppLogger::info(QStringLiteral("Control service registered on the session bus: ") +
                        ControlBus::serviceName);
        return Claim::claimed;
    }
    // The name went elsewhere or the request failed: the exported object is withdrawn so this
    // process does not answer on the path.
    bus.unregisterObject(ControlBus::objectPath);
    if (!reply.isValid()) {
        AppLogger::warning(QStringLiteral("The control service name could not be taken: ") +
                           reply.error().message());
        return Claim::noBus;
    }
    // A valid reply other than ServiceRegistered means another process already holds the name.
    return Claim::alreadyRunning;
}

void ControlBusService::publishStatus(const QString &status)
{
    // Repeating the last status sends nothing, so listeners see one StateChanged per real change.
    if (status == m_published)
        return;
    m_published = status;
    emit StateChanged(status);
}

bool ControlBusService::_callerAllowed()
{
    // Direct C++ calls to the slots, not arriving through the bus, skip the check.
    if (!calledFromDBus())
        return true;
    const QString sender = message().service();
    // The bus daemon reports the sender's user id; an invalid reply is refused just like another
    // user's.
    const QDBusReply<uint> uid = connection().interface()->serviceUid(sender);
    if (uid.isValid() && uid.value() == ::getuid())
        return true;
    AppLogger::warning(QStringLiteral("Control call refused: the caller %1 is not this user's").arg(sender));
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Only this user's session may control Quillet"));
    return false;
}

void ControlBusService::_run(const char *name, const std::function<void()> &handler, bool mayStart)
{
    if (!_callerAllowed())
        return;
    AppLogger::info(QStringLiteral("Control call: ") + QLatin1String(name));
    // startMayFollow goes out before the handler runs, so its listener acts ahead of the toggle or
    // start itself.
    if (mayStart)
        emit startMayFollow();
    // An unset handler makes the call a logged no-op.
    if (handler)
        handler();
}

void ControlBusService::Toggle()
{
    _run("Toggle", m_handlers.toggle, true);
}

void ControlBusService::Start()
{
    _run("Start", m_handlers.start, true);
}

void ControlBusService::Stop()
{
    _run("Stop", m_handlers.stop);
}

void ControlBusService::Cancel()
{
    _run("Cancel", m_handlers.cancel);
}

void ControlBusService::Activate()
{
    _run("Activate", m_handlers.activate);
}

QString ControlBusService::Status()
{
    if (!_callerAllowed())
        return QString();
    // A refused caller has already been sent an error reply, which goes out in place of this empty
    // return value.
    return m_handlers.status ? m_handlers.status() : m_published;
}
