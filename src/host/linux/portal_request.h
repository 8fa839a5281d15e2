#pragma once

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <optional>

// One call to an XDG desktop portal that answers through a Request object:
// the method returns the request's path at once, the result comes later in
// the request's Response signal. The signal is subscribed on the path the
// portal will use (built from our token) before the call, so that an answer
// given at once is not missed.
class PortalRequest : public QObject {
    Q_OBJECT

public:
    static constexpr char service[] = "org.freedesktop.portal.Desktop";
    static constexpr char path[] = "/org/freedesktop/portal/desktop";

    struct Response {
        uint code = 2; // 0 success, 1 cancelled by the user, 2 other failure
        QVariantMap results;
        QString error; // the D-Bus error when the call itself failed
        bool succeeded() const { return error.isEmpty() && code == 0; }
    };

    // Calls `method` of `interface` with `arguments`, whose last one is the
    // options map (a handle_token is added to it), and waits up to `timeout`
    // for the response (a portal may show the user a dialog first).
    static QCoro::Task<Response> call(QDBusConnection bus, QString interface, QString method,
                                      QVariantList arguments, std::chrono::milliseconds timeout);

    // A token the portal accepts as an object path element, unique in this process.
    static QString newToken();

signals:
    void responded(uint code, const QVariantMap &results);

private slots:
    void _onResponse(uint code, const QVariantMap &results);
};
