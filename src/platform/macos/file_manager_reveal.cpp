/*
 * Reveals a file by sending ShowItems over D-Bus, fetching the bus anew on each call. The path
 * becomes one fully encoded file URL in a list, followed by an empty string argument. The
 * coroutine waits on a watcher for the reply and gives false on a disconnected bus or an error
 * reply.
 */
#include "file_manager_reveal.h"

#include "shared/utils/app_logger.h"

#include <QCoro/QCoroSignal>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QUrl>

#include <memory>

FileManagerReveal::FileManagerReveal(BusConnection bus)
    : m_bus(std::move(bus))
{}

QCoro::Task<bool> FileManagerReveal::showItem(QString absolutePath) const
{
    QDBusConnection bus = m_bus();
    if (!bus.isConnected())
        co_return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(service), QLatin1String(objectPath),
                                                       QLatin1String(service), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(absolutePath).toString(QUrl::FullyEncoded)} << QString();
    const QDBusPendingCall pending = bus.asyncCall(call, replyTimeoutMs);
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(pending);
    // Waits only while the reply is still outstanding; a call that has already finished goes
    // straight to the error check.
    if (!watcher->isFinished())
        co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    if (watcher->isError()) {
        AppLogger::info(QStringLiteral("No file manager answered: ") + watcher->error().message());
        co_return false;
    }
    co_return true;
}
