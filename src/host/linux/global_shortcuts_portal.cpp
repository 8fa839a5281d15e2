/*
 * Binds the dictation hotkey through the GlobalShortcuts portal on the session bus, and turns the
 * portal's Activated signals into pressed(). bind() first releases any earlier session and starts
 * listening once. It then awaits CreateSession and BindShortcuts as portal requests, and stores
 * the session path and hotkey only after both succeed. release() closes the stored session without
 * waiting and clears both fields, which is what isBound() reads.
 */
#include "global_shortcuts_portal.h"

#include "portal_request.h"

#include "shared/utils/app_logger.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>

namespace {

constexpr char interfaceName[] = "org.freedesktop.portal.GlobalShortcuts";
constexpr char sessionInterface[] = "org.freedesktop.portal.Session";
constexpr std::chrono::milliseconds sessionWait{5000};
// The desktop may ask the user to confirm the shortcut.
constexpr std::chrono::milliseconds bindWait{120000};

// One element of the portal's a(sa{sv}) shortcut lists.
struct PortalShortcut {
    // id is compared with shortcutId on activation; properties carry the description and
    // preferred_trigger sent to the portal.
    QString id;
    QVariantMap properties;
};

// Marshals as a D-Bus structure (sa{sv}), so a QList of these is the a(sa{sv}) list that
// BindShortcuts takes.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(PortalShortcut)

namespace {

void registerTypes()
{
    // The static initializer runs the registration once per process, however often _listen() is
    // called.
    static const bool registered = [] {
        // The Activated slot's parameter types, known by name before the
        // first message of that kind: otherwise the connection is refused.
        qRegisterMetaType<QDBusObjectPath>("QDBusObjectPath");
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
        return true;
    }();
    Q_UNUSED(registered);
}

// Errors in the D-Bus error namespace, such as an unknown service or method, or no session bus at
// all, count as the portal being missing; any other error is a refusal.
bool isMissing(const QString &error)
{
    return error.contains(QLatin1String("org.freedesktop.DBus.Error.")) ||
           error == QLatin1String("no session bus");
}

} // namespace

GlobalShortcutsPortal::GlobalShortcutsPortal(QObject *parent)
    : QObject(parent)
{}

void GlobalShortcutsPortal::_listen()
{
    // Only once a session is asked for: X11 sessions never touch the bus here.
    if (m_listening)
        return;
    registerTypes();
    // Subscribes to Activated from every session on the portal object; _onActivated filters out
    // the rest. A failed connect leaves m_listening false, so the next bind() tries again.
    m_listening = QDBusConnection::sessionBus().connect(
        QString::fromLatin1(PortalRequest::service), QString::fromLatin1(PortalRequest::path),
        QString::fromLatin1(interfaceName), QStringLiteral("Activated"), this,
        SLOT(_onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    if (!m_listening)
        AppLogger::warning(QStringLiteral("GlobalShortcuts portal: cannot listen for shortcut presses: ") +
                           QDBusConnection::sessionBus().lastError().message());
}

GlobalShortcutsPortal::~GlobalShortcutsPortal()
{
    release();
}

QString GlobalShortcutsPortal::triggerFor(const QString &hotkey)
{
    QStringList parts;
    // Each '+' part is lowered, modifier names are mapped and any other key is kept as is, e.g.
    // "Ctrl+Shift+Space" gives "CTRL+SHIFT+space"; empty parts from "++" are dropped.
    for (const QString &part : hotkey.toLower().split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("ctrl") || part == QLatin1String("control"))
            parts.append(QStringLiteral("CTRL"));
        else if (part == QLatin1String("option") || part == QLatin1String("alt"))
            parts.append(QStringLiteral("ALT"));
        else if (part == QLatin1String("shift"))
            parts.append(QStringLiteral("SHIFT"));
        else if (part == QLatin1String("cmd") || part == QLatin1String("super") ||
                 part == QLatin1String("meta"))
            parts.append(QStringLiteral("LOGO"));
        else
            parts.append(part);
    }
    return parts.join(QLatin1Char('+'));
}

bool GlobalShortcutsPortal::release()
{
    if (m_session.isEmpty())
        return false;
    QDBusMessage close =
        QDBusMessage::createMethodCall(QString::fromLatin1(PortalRequest::service), m_session,
                                       QString::fromLatin1(sessionInterface), QStringLiteral("Close"));
    // Close is sent without waiting for its reply; the fields are cleared at once, so isBound()
    // turns false right away.
    QDBusConnection::sessionBus().asyncCall(close);
    m_session.clear();
    m_hotkey.clear();
    emit boundChanged();
    return true;
}

QCoro::Task<GlobalShortcutsPortal::Result> GlobalShortcutsPortal::bind(QString hotkey)
{
    Result result;
    // Releasing first means a failed bind leaves nothing bound, not the previous hotkey.
    release();
    _listen();
    const QDBusConnection bus = QDBusConnection::sessionBus();
    QCoro::Task<PortalRequest::Response> creating = PortalRequest::call(
        bus, QString::fromLatin1(interfaceName), QStringLiteral("CreateSession"),
        {QVariantMap{{QStringLiteral("session_handle_token"), PortalRequest::newToken()}}}, sessionWait);
    const PortalRequest::Response created = co_await creating;
    if (!created.succeeded()) {
        result.missing = isMissing(created.error);
        result.problem = created.error.isEmpty() ? QStringLiteral("the desktop refused a shortcut session")
                                                 : created.error;
        co_return result;
    }
    // The handle may arrive as an object path or as a plain string; both end up as the path text.
    const QVariant handle = created.results.value(QStringLiteral("session_handle"));
    const QString session = handle.userType() == qMetaTypeId<QDBusObjectPath>()
                                ? handle.value<QDBusObjectPath>().path()
                                : handle.toString();

    const QList<PortalShortcut> shortcuts{
        {QString::fromLatin1(shortcutId),
         {{QStringLiteral("description"), QStringLiteral("Start or stop a dictation")},
          {QStringLiteral("preferred_trigger"), triggerFor(hotkey)}}}};
    QCoro::Task<PortalRequest::Response> binding =
        PortalRequest::call(bus, QString::fromLatin1(interfaceName), QStringLiteral("BindShortcuts"),
                            {QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(shortcuts),
                             QString(), QVariantMap()},
                            bindWait);
    const PortalRequest::Response bound = co_await binding;
    if (!bound.succeeded()) {
        // Code 1 gets its own message about the confirmation dialog; otherwise the portal's error
        // text is used, or a generic refusal when that text is empty.
        result.problem = bound.code == 1
                             ? QStringLiteral("the shortcut was not confirmed in the desktop's dialog")
                         : bound.error.isEmpty() ? QStringLiteral("the desktop refused the shortcut")
                                                 : bound.error;
        // The session was created, so it is stored just long enough for release() to close it,
        // which also emits boundChanged.
        m_session = session;
        release();
        co_return result;
    }
    m_session = session;
    m_hotkey = hotkey;
    AppLogger::info(QStringLiteral("GlobalShortcuts portal: %1 bound as %2").arg(hotkey, triggerFor(hotkey)));
    result.bound = true;
    emit boundChanged();
    co_return result;
}

void GlobalShortcutsPortal::_onActivated(const QDBusObjectPath &session, const QString &id, qulonglong,
                                         const QVariantMap &)
{
    // An empty m_session covers activations that arrive before any bind has stored a session.
    if (m_session.isEmpty() || session.path() != m_session || id != QLatin1String(shortcutId)) {
        AppLogger::debug(QStringLiteral("GlobalShortcuts portal: activation of another session ignored"));
        return;
    }
    emit pressed(m_hotkey);
}
