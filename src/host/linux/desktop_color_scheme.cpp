/*
 * Reads the portal's color-scheme once at construction, with a short blocking wait, then follows
 * its SettingChanged signal; setPrefersDark is the one place that changes the value and emits
 * changed.
 */
#include "desktop_color_scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

// The portal wraps the value in one or two variants, depending on its version.
uint unwrap(QVariant value)
{
    // Each pass peels one QDBusVariant layer, so one or two wrappings both end at the number; a
    // value that is not numeric becomes 0, which counts as light.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value.toUInt();
}

} // namespace

DesktopColorScheme::DesktopColorScheme(QObject *parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // No bus: the preference stays light and no change is ever watched.
    if (!bus.isConnected())
        return;
    QDBusMessage read =
        QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    read << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    // After 500 ms without a reply the value stays light, yet the signal below is still
    // subscribed, so a later change is picked up.
    const QDBusMessage reply = bus.call(read, QDBus::Block, 500);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        m_prefersDark = unwrap(reply.arguments().constFirst()) == 1;
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
}

void DesktopColorScheme::setPrefersDark(bool prefersDark)
{
    // An unchanged value emits nothing, so a portal repeating itself causes no extra changed
    // signal.
    if (m_prefersDark == prefersDark)
        return;
    m_prefersDark = prefersDark;
    emit changed();
}

void DesktopColorScheme::onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    // The portal reports changes to every setting; all but appearance color-scheme are ignored.
    if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
        setPrefersDark(unwrap(QVariant::fromValue(value)) == 1);
}
