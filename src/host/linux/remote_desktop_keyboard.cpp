/*
 * Types text through the RemoteDesktop portal's keyboard. type converts the text with keysymsFor,
 * then _ensureSession opens a session with three portal requests in order: CreateSession,
 * SelectDevices asking for the keyboard with persistence, and Start. It keeps the session handle
 * and the restore token. Each failure stores a reason in m_problem. A refusal or a missing portal
 * is remembered, so later calls fail at once without asking again. The key events go out as
 * asynchronous calls on the session bus, and only the reply to the last one is awaited.
 */
#include "remote_desktop_keyboard.h"

#include "portal_request.h"

#include "shared/utils/app_logger.h"

#include <QCoro/QCoroSignal>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>

namespace {

constexpr char interfaceName[] = "org.freedesktop.portal.RemoteDesktop";
// A bit in the portal's device-type mask; Start's granted devices are tested against it with &.
constexpr uint keyboardDevice = 1;
// Asks for the permission to persist until revoked, so Start can return a restore_token.
constexpr uint persistUntilRevoked = 2;
// The user answers the desktop's dialog in this time.
constexpr std::chrono::milliseconds dialogWait{120000};
constexpr std::chrono::milliseconds keyWait{5000};

constexpr quint32 returnKeysym = 0xff0d;
constexpr quint32 tabKeysym = 0xff09;
// Code points above Latin-1 are offset from this base: U+00E9 stays 0xe9, while U+20AC becomes
// 0x010020ac.
constexpr quint32 unicodeKeysymBase = 0x01000000;

QString handleOf(const QVariant &value)
{
    // The session handle may arrive as an object path or as a plain string; both give the path
    // text.
    return value.userType() == qMetaTypeId<QDBusObjectPath>() ? value.value<QDBusObjectPath>().path()
                                                              : value.toString();
}

QDBusMessage keysymCall(const QString &session, quint32 keysym, uint state)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        QString::fromLatin1(PortalRequest::service), QString::fromLatin1(PortalRequest::path),
        QString::fromLatin1(interfaceName), QStringLiteral("NotifyKeyboardKeysym"));
    // The arguments are the session, empty options, the keysym, and the state, where 1 is press
    // and 0 is release.
    message.setArguments({QVariant::fromValue(QDBusObjectPath(session)), QVariantMap(), int(keysym), state});
    return message;
}

} // namespace

RemoteDesktopKeyboard::RemoteDesktopKeyboard(QObject *parent)
    : QObject(parent)
{}

RemoteDesktopKeyboard::~RemoteDesktopKeyboard() = default;

QList<quint32> RemoteDesktopKeyboard::keysymsFor(const QString &text)
{
    QList<quint32> keysyms;
    // toUcs4 yields one value per code point, so U+1F600 becomes the single keysym 0x0101F600
    // rather than two surrogates.
    for (const char32_t character : text.toUcs4()) {
        if (character == U'\n')
            keysyms.append(returnKeysym);
        else if (character == U'\t')
            keysyms.append(tabKeysym);
        else if (character == U'\r' || character < 0x20 || (character >= 0x7f && character < 0xa0))
            continue; // control characters type nothing
        else if (character <= 0xff)
            keysyms.append(quint32(character));
        else
            keysyms.append(unicodeKeysymBase + quint32(character));
    }
    return keysyms;
}

QCoro::Task<bool> RemoteDesktopKeyboard::_ensureSession()
{
    // An open session is reused until type clears it after a key call fails.
    if (!m_session.isEmpty())
        co_return true;
    if (m_refused) {
        m_problem = QStringLiteral("the user did not allow keyboard control");
        co_return false;
    }
    if (!m_missing.isEmpty()) {
        m_problem = m_missing;
        co_return false;
    }
    const QDBusConnection bus = QDBusConnection::sessionBus();
    QCoro::Task<PortalRequest::Response> creating = PortalRequest::call(
        bus, QString::fromLatin1(interfaceName), QStringLiteral("CreateSession"),
        {QVariantMap{{QStringLiteral("session_handle_token"), PortalRequest::newToken()}}}, keyWait);
    const PortalRequest::Response created = co_await creating;
    if (!created.succeeded()) {
        m_problem = created.error.isEmpty() ? QStringLiteral("no session") : created.error;
        // No portal, or one without this interface: not asked again in this run.
        if (created.error.contains(QLatin1String("org.freedesktop.DBus.Error.")) ||
            created.error == QLatin1String("no session bus"))
            m_missing = m_problem;
        co_return false;
    }
    const QString session = handleOf(created.results.value(QStringLiteral("session_handle")));

    QVariantMap devices{{QStringLiteral("types"), keyboardDevice},
                        {QStringLiteral("persist_mode"), persistUntilRevoked}};
    // A token from an earlier Start in this run is passed on so the portal can restore the grant.
    if (!m_restoreToken.isEmpty())
        devices.insert(QStringLiteral("restore_token"), m_restoreToken);
    QCoro::Task<PortalRequest::Response> selecting =
        PortalRequest::call(bus, QString::fromLatin1(interfaceName), QStringLiteral("SelectDevices"),
                            {QVariant::fromValue(QDBusObjectPath(session)), devices}, keyWait);
    const PortalRequest::Response selected = co_await selecting;
    if (!selected.succeeded()) {
        m_problem = selected.error.isEmpty() ? QStringLiteral("no keyboard offered") : selected.error;
        co_return false;
    }

    // Start gets dialogWait, 120 s, because the desktop may show the user a dialog; the other
    // requests get 5 s.
    QCoro::Task<PortalRequest::Response> starting = PortalRequest::call(
        bus, QString::fromLatin1(interfaceName), QStringLiteral("Start"),
        {QVariant::fromValue(QDBusObjectPath(session)), QString(), QVariantMap()}, dialogWait);
    const PortalRequest::Response started = co_await starting;
    // Code 1 is checked before succeeded() so a cancellation is remembered as a refusal rather
    // than treated as an ordinary failure.
    if (started.code == 1) {
        m_refused = true;
        m_problem = QStringLiteral("the user did not allow keyboard control");
        co_return false;
    }
    const uint granted = started.results.value(QStringLiteral("devices")).toUInt();
    // A Start that succeeds without the keyboard bit in its devices is still a failure.
    if (!started.succeeded() || !(granted & keyboardDevice)) {
        m_problem = started.error.isEmpty() ? QStringLiteral("the keyboard was not granted") : started.error;
        co_return false;
    }
    // A missing token becomes empty, so the next session is created without one.
    m_restoreToken = started.results.value(QStringLiteral("restore_token")).toString();
    m_session = session;
    AppLogger::info(QStringLiteral("RemoteDesktop portal: keyboard session started"));
    co_return true;
}

QCoro::Task<bool> RemoteDesktopKeyboard::type(QString text)
{
    // Cleared first so lastProblem describes this call only.
    m_problem.clear();
    const QList<quint32> keysyms = keysymsFor(text);
    // Text made only of dropped control characters needs no session and counts as typed.
    if (keysyms.isEmpty())
        co_return true;
    QCoro::Task<bool> opening = _ensureSession();
    if (!co_await opening)
        co_return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Sent one after the other on one connection, so they arrive in order;
    // the last reply tells whether the portal took them.
    for (qsizetype i = 0; i + 1 < keysyms.size(); ++i) {
        bus.asyncCall(keysymCall(m_session, keysyms[i], 1));
        bus.asyncCall(keysymCall(m_session, keysyms[i], 0));
    }
    bus.asyncCall(keysymCall(m_session, keysyms.last(), 1));
    QDBusPendingCallWatcher watcher(bus.asyncCall(keysymCall(m_session, keysyms.last(), 0)));
    // The reply may already have arrived, in which case there is nothing to wait for.
    if (!watcher.isFinished()) {
        QCoro::Task<std::optional<QDBusPendingCallWatcher *>> finishing =
            qCoro(&watcher, &QDBusPendingCallWatcher::finished, keyWait);
        // The wait ends after keyWait, 5 s, even without a reply, so the watcher is checked again
        // below.
        co_await finishing;
    }
    if (!watcher.isFinished() || watcher.isError()) {
        m_problem = watcher.isFinished() ? watcher.error().message() : QStringLiteral("no answer");
        m_session.clear(); // the session may have ended: the next text starts a new one
        co_return false;
    }
    co_return true;
}
