#include "x11_session.h"

#include "shared/utils/app_logger.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

namespace X11Session {

xcb_connection_t *connection()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return nullptr;
    auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

std::uint32_t rootWindow()
{
    xcb_connection_t *c = connection();
    if (!c)
        return 0;
    // Qt opens the display's default screen; the first screen of the setup is
    // that one on every single-screen server the application meets.
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    return screen ? screen->root : 0;
}

bool isAvailable()
{
    return connection() != nullptr;
}

QString platformName()
{
    return QGuiApplication::platformName();
}

bool isWaylandPlatform()
{
    return platformName().startsWith(QLatin1String("wayland"));
}

bool checkAndReport()
{
    const bool available = isAvailable();
    static bool reported = false;
    // A Wayland session has its own ways, which say what they use.
    if (!available && !reported && !isWaylandPlatform()) {
        reported = true;
        AppLogger::warning(
            QStringLiteral("No X11 connection (platform \"%1\"): global hotkeys and automatic paste are "
                           "unavailable in this session; transcribed text is copied to the clipboard instead")
                .arg(platformName()));
    }
    return available;
}

} // namespace X11Session
