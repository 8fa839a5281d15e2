/*
 * Sends one Notify call to the notification daemon asynchronously and waits at most three seconds
 * for its answer, reporting whether it came back without error.
 */
#include "desktop_notification.h"

#include "shared/utils/app_logger.h"

#include <QCoro/QCoroSignal>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

#include <chrono>

namespace {

constexpr std::chrono::milliseconds replyWait{3000};

} // namespace

QCoro::Task<bool> DesktopNotification::send(QString summary, QString body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return false;
    QDBusMessage message =
        QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                       QString::fromLatin1(service), QStringLiteral("Notify"));
    // The hints tie the notification to the quillet desktop entry and set normal urgency, sent as
    // a byte as the notification spec requires.
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("quillet")},
                            {QStringLiteral("urgency"), QVariant::fromValue(uchar(1))}};
    // Arguments in Notify's order: application name, replaces id 0 for a new notification, icon,
    // summary, body, no actions, hints, and expire timeout -1, which leaves the duration to the
    // server.
    message.setArguments({QStringLiteral("Quillet"), uint(0), QStringLiteral("quillet"), summary, body,
                          QStringList(), hints, int(-1)});
    // The watcher lives in this coroutine's frame, so it stays valid across the await.
    QDBusPendingCallWatcher watcher(bus.asyncCall(message));
    if (!watcher.isFinished()) {
        QCoro::Task<std::optional<QDBusPendingCallWatcher *>> finishing =
            qCoro(&watcher, &QDBusPendingCallWatcher::finished, replyWait);
        co_await finishing;
    }
    // A timeout leaves the watcher unfinished, which is logged as no answer rather than as a bus
    // error.
    if (!watcher.isFinished() || watcher.isError()) {
        AppLogger::warning(QStringLiteral("Desktop notification not sent: ") +
                           (watcher.isFinished() ? watcher.error().message() : QStringLiteral("no answer")));
        co_return false;
    }
    co_return true;
}
