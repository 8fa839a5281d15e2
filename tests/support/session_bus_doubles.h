#pragma once

// A private D-Bus session bus for one test, and the desktop services a
// Wayland session offers on it, played by the test: a notification server
// that keeps what it was sent, and a GlobalShortcuts portal whose shortcut
// the test presses. No other service is there (no RemoteDesktop portal).

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();

    // Starts dbus-daemon with no services to activate; false when it fails.
    bool start();
    QString address() const { return m_address; }
    // The test's own connection to it.
    QDBusConnection connection() const;

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
};

class NotificationServerDouble : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Registers as org.freedesktop.Notifications on `bus`.
    bool registerOn(QDBusConnection bus);
    const QStringList &summaries() const { return m_summaries; }

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout);
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }

private:
    QStringList m_summaries;
};

class GlobalShortcutsPortalDouble : public QDBusVirtualObject {
    Q_OBJECT

public:
    // Registers as org.freedesktop.portal.Desktop on `bus`.
    bool registerOn(QDBusConnection bus);
    // The preferred triggers the application asked for, in order.
    const QStringList &triggers() const { return m_triggers; }
    bool hasSession() const { return !m_session.isEmpty(); }
    // The user presses the bound shortcut.
    void press();

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    void _respond(const QDBusMessage &call, const QDBusConnection &connection, const QVariantMap &results);

    QDBusConnection m_bus = QDBusConnection(QString());
    QString m_session;
    QString m_shortcutId;
    QStringList m_triggers;
    int m_requests = 0;
};
