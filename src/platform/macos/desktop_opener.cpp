#include "desktop_opener.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {

constexpr auto fileManagerService = "org.freedesktop.FileManager1";

} // namespace

DesktopOpener::DesktopOpener(QString program, bool useFileManagerService)
    : m_program(std::move(program))
    , m_useFileManagerService(useFileManagerService)
{}

bool DesktopOpener::open(const QString &path) const
{
    // Absolute, so the argument never starts with "-" and cannot pass for an option.
    return QProcess::startDetached(m_program, {QFileInfo(path).absoluteFilePath()});
}

bool DesktopOpener::reveal(const QString &path) const
{
    const QFileInfo info(path);
    if (m_useFileManagerService && _showInFileManager(info.absoluteFilePath()))
        return true;
    return open(info.absolutePath());
}

bool DesktopOpener::_showInFileManager(const QString &absolutePath) const
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString service = QString::fromLatin1(fileManagerService);
    const bool available = bus.interface()->isServiceRegistered(service).value() ||
                           bus.interface()->activatableServiceNames().value().contains(service);
    if (!available)
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, QStringLiteral("/org/freedesktop/FileManager1"), service, QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(absolutePath).toString()} << QString();
    return bus.send(call);
}
