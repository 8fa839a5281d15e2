/*
 * Makes one portal method call and waits for its Response signal, returning the code and results
 * or an error text. call subscribes to the request path it predicts from its own handle_token
 * before sending, awaits the method reply, moves the subscription when the portal reports another
 * path, then awaits the Response. Each wait is bounded by the timeout.
 */
#include "portal_request.h"

#include <QCoro/QCoroSignal>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <memory>

namespace {

constexpr char requestInterface[] = "org.freedesktop.portal.Request";

// Where the portal puts the request made with `token` by the connection `bus`.
QString requestPath(const QDBusConnection &bus, const QString &token)
{
    // A bus name ":1.42" and token "quillet3" give
    // /org/freedesktop/portal/desktop/request/1_42/quillet3.
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

bool listen(QDBusConnection &bus, const QString &path, PortalRequest *receiver)
{
    return bus.connect(QString::fromLatin1(PortalRequest::service), path,
                       QString::fromLatin1(requestInterface), QStringLiteral("Response"), receiver,
                       SLOT(_onResponse(uint, QVariantMap)));
}

} // namespace

QString PortalRequest::newToken()
{
    static int counter = 0;
    // Counts up from 1 for the life of the process, so tokens read quillet1, quillet2 and so on.
    return QStringLiteral("quillet%1").arg(++counter);
}

void PortalRequest::_onResponse(uint code, const QVariantMap &results)
{
    emit responded(code, results);
}

QCoro::Task<PortalRequest::Response> PortalRequest::call(QDBusConnection bus, QString interface,
                                                         QString method, QVariantList arguments,
                                                         std::chrono::milliseconds timeout)
{
    Response response;
    if (!bus.isConnected()) {
        response.error = QStringLiteral("no session bus");
        co_return response;
    }
    const QString token = newToken();
    // The last argument is taken as the options map and handle_token is added to it; with no
    // arguments the options map becomes the only one.
    QVariantMap options = arguments.isEmpty() ? QVariantMap() : arguments.takeLast().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);

    // The receiver lives in the coroutine frame until the call returns, which keeps the signal
    // target and the lambda's reference to early valid while waiting.
    auto receiver = std::make_unique<PortalRequest>();
    QString expected = requestPath(bus, token);
    // Subscribing before the call is sent lets a Response that arrives ahead of the method reply
    // be caught.
    listen(bus, expected, receiver.get());

    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(service),
                                                          QString::fromLatin1(path), interface, method);
    message.setArguments(arguments);
    QDBusPendingCallWatcher watcher(bus.asyncCall(message));
    // The response may come before the reply: keep it.
    std::optional<std::pair<uint, QVariantMap>> early;
    QObject::connect(receiver.get(), &PortalRequest::responded, receiver.get(),
                     [&early](uint code, const QVariantMap &results) { early.emplace(code, results); });
    if (!watcher.isFinished()) {
        QCoro::Task<std::optional<QDBusPendingCallWatcher *>> finishing =
            qCoro(&watcher, &QDBusPendingCallWatcher::finished, timeout);
        // On timeout the watcher is still unfinished, which the check below reports as "no
        // answer".
        co_await finishing;
    }
    const QDBusPendingReply<QDBusObjectPath> reply = watcher;
    if (!reply.isFinished() || reply.isError()) {
        response.error = reply.isFinished()
                             ? reply.error().name() + QStringLiteral(": ") + reply.error().message()
                             : QStringLiteral("no answer");
        co_return response;
    }
    // Portals before version 0.9 chose the path themselves.
    const QString actual = reply.value().path();
    // The subscription moves to the returned path, and expected follows it so that the final
    // disconnect removes the right one.
    if (actual != expected) {
        bus.disconnect(QString::fromLatin1(service), expected, QString::fromLatin1(requestInterface),
                       QStringLiteral("Response"), receiver.get(), SLOT(_onResponse(uint, QVariantMap)));
        listen(bus, actual, receiver.get());
        expected = actual;
    }
    if (!early) {
        QCoro::Task<std::optional<std::tuple<uint, QVariantMap>>> waiting =
            qCoro(receiver.get(), &PortalRequest::responded, timeout);
        // An empty result means the timeout passed without a Response.
        const std::optional<std::tuple<uint, QVariantMap>> answer = co_await waiting;
        if (answer)
            early.emplace(std::get<0>(*answer), std::get<1>(*answer));
    }
    // Disconnected here, before the receiver is destroyed at the end of the call.
    bus.disconnect(QString::fromLatin1(service), expected, QString::fromLatin1(requestInterface),
                   QStringLiteral("Response"), receiver.get(), SLOT(_onResponse(uint, QVariantMap)));
    if (!early) {
        response.error = QStringLiteral("no response from the portal");
        co_return response;
    }
    response.code = early->first;
    response.results = early->second;
    co_return response;
}
