/*
 * PrivateSessionBus writes a bus config into its temporary folder, starts dbus-daemon on it, reads
 * the address it prints, and connects under one fixed connection name that connection() reuses;
 * the destructor drops that connection and stops the daemon. NotificationServerDouble exports its
 * slots and keeps each summary. GlobalShortcutsPortalDouble answers every message at the portal
 * path: CreateSession stores a session path, BindShortcuts records the shortcut id and triggers,
 * and each gets a reply followed by a Response signal. press() emits Activated for what was
 * stored, so it needs registerOn, a session and a binding first.
 */
#include "session_bus_doubles.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QtTest>

namespace {

// One connection name shared by start, connection() and the destructor, so they all reach the same
// connection.
constexpr char busName[] = "quillet-test-bus";
constexpr char portalPath[] = "/org/freedesktop/portal/desktop";
constexpr char shortcutsInterface[] = "org.freedesktop.portal.GlobalShortcuts";

} // namespace

PrivateSessionBus::PrivateSessionBus() = default;

PrivateSessionBus::~PrivateSessionBus()
{
    // The named connection is dropped before the daemon goes away.
    QDBusConnection::disconnectFromBus(QString::fromLatin1(busName));
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        // The daemon gets 5 seconds to exit on its own before it is killed.
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
    }
}

// The config listens on a socket in the temporary folder and lets any client own any name and send
// anywhere, so the doubles can claim the well-known desktop names.
bool PrivateSessionBus::start()
{
    // Nothing to activate: only what the test registers is there.
    const QString config = m_folder.filePath(QStringLiteral("session.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(
        QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                       "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                       "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
                       "eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
            .arg(m_folder.path())
            .toUtf8());
    file.close();
    // With --nofork the daemon stays this QProcess's child so the destructor can stop it, and
    // --print-address makes its first stdout line the bus address.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                    QStringLiteral("--print-address")});
    // qWaitFor runs the event loop while it waits up to 10 seconds for that line.
    if (!m_daemon.waitForStarted(10000) || !QTest::qWaitFor([this] { return m_daemon.canReadLine(); }, 10000))
        return false;
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    return connection().isConnected();
}

QDBusConnection PrivateSessionBus::connection() const
{
    // Qt keeps named connections, so once start has connected, later calls return that same
    // connection instead of opening another.
    QDBusConnection existing(QString::fromLatin1(busName));
    if (existing.isConnected())
        return existing;
    return QDBusConnection::connectToBus(m_address, QString::fromLatin1(busName));
}

bool NotificationServerDouble::registerOn(QDBusConnection bus)
{
    // Both the object export (Notify and GetCapabilities as methods) and the service name must
    // succeed.
    return bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                              QDBusConnection::ExportAllSlots) &&
           bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

uint NotificationServerDouble::Notify(const QString &, uint, const QString &, const QString &summary,
                                      const QString &, const QStringList &, const QVariantMap &, int)
{
    m_summaries.append(summary);
    // The id is the running count, so the first notification gets 1, the second 2, and none gets
    // 0.
    return uint(m_summaries.size());
}

bool GlobalShortcutsPortalDouble::registerOn(QDBusConnection bus)
{
    // Kept so press() can send on the bus later.
    m_bus = bus;
    return bus.registerVirtualObject(QString::fromLatin1(portalPath), this) &&
           bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

QString GlobalShortcutsPortalDouble::introspect(const QString &) const
{
    return {};
}

void GlobalShortcutsPortalDouble::_respond(const QDBusMessage &call, const QDBusConnection &connection,
                                           const QVariantMap &results)
{
    // The request lives where the caller's token says (the portal's rule).
    const QVariantMap options = qdbus_cast<QVariantMap>(call.arguments().last());
    // A unique name such as ":1.42" becomes "1_42" for the path.
    QString sender = call.service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    // The counter is incremented on every call, even when handle_token is given, because it is
    // built as the default argument. With ":1.42" and token "abc" the path is
    // /org/freedesktop/portal/desktop/request/1_42/abc.
    const QString token =
        options.value(QStringLiteral("handle_token"), QStringLiteral("t%1").arg(++m_requests)).toString();
    const QString request =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    // The reply carrying the request path is sent first, then the Response signal on that path,
    // both on the same connection.
    connection.send(call.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    QDBusMessage response = QDBusMessage::createSignal(
        request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    // Response code 0 with the results map.
    response.setArguments({uint(0), results});
    connection.send(response);
}

bool GlobalShortcutsPortalDouble::handleMessage(const QDBusMessage &message,
                                                const QDBusConnection &connection)
{
    if (message.interface() != QLatin1String(shortcutsInterface)) {
        // Any other portal is not there.
        connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                                 QStringLiteral("No such interface ") + message.interface()));
        // Returning true marks the message handled, so the error reply is the only answer.
        return true;
    }
    if (message.member() == QLatin1String("CreateSession")) {
        // Options are the first argument; a missing session_handle_token leaves the path ending in
        // a slash.
        const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().value(0));
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        m_session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                        .arg(sender, options.value(QStringLiteral("session_handle_token")).toString());
        _respond(message, connection, {{QStringLiteral("session_handle"), m_session}});
        return true;
    }
    if (message.member() == QLatin1String("BindShortcuts")) {
        // The second argument is an array of (id, properties) structures, read by hand from the
        // QDBusArgument.
        const QDBusArgument shortcuts = message.arguments().value(1).value<QDBusArgument>();
        shortcuts.beginArray();
        while (!shortcuts.atEnd()) {
            QString id;
            QVariantMap properties;
            shortcuts.beginStructure();
            shortcuts >> id >> properties;
            shortcuts.endStructure();
            // Only the last id is kept, so press() activates the last shortcut bound, while
            // triggers accumulate over every call; a shortcut without preferred_trigger adds an
            // empty string.
            m_shortcutId = id;
            m_triggers.append(properties.value(QStringLiteral("preferred_trigger")).toString());
        }
        shortcuts.endArray();
        _respond(message, connection, {});
        return true;
    }
    // Any other method on the GlobalShortcuts interface gets UnknownMethod naming the member.
    connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                             message.member()));
    return true;
}

void GlobalShortcutsPortalDouble::press()
{
    QDBusMessage activated =
        QDBusMessage::createSignal(QString::fromLatin1(portalPath), QString::fromLatin1(shortcutsInterface),
                                   QStringLiteral("Activated"));
    // Arguments are the session path, the shortcut id, the current time in milliseconds and empty
    // options.
    activated.setArguments({QVariant::fromValue(QDBusObjectPath(m_session)), m_shortcutId,
                            QVariant::fromValue(qulonglong(QDateTime::currentMSecsSinceEpoch())),
                            QVariantMap()});
    m_bus.send(activated);
}
