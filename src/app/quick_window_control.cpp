/*
 * Implements WindowControl by forwarding each call to a Qt Quick window held through a guarded
 * pointer. Every method goes through window(), which throws AppException once the window is
 * destroyed or was never set. The state queries test the window's state flags, and unmaximize,
 * restore and leaveFullScreen all return the window to its normal state through showNormal.
 */
#include "quick_window_control.h"

#include "shared/utils/app_exception.h"

#include <QScreen>

namespace {
constexpr int largestWindowSize = (1 << 24) - 1; // Qt's own limit for a window's size
}

QuickWindowControl::QuickWindowControl(QQuickWindow *window)
    : m_window(window)
{}

QQuickWindow *QuickWindowControl::window() const
{
    // QPointer reads as null after the QQuickWindow is deleted, so a stale control throws here
    // instead of touching a freed window.
    if (!m_window)
        throw AppException(QStringLiteral("The window is gone"));
    return m_window;
}

void QuickWindowControl::setSize(QSize size)
{
    window()->resize(size);
}
void QuickWindowControl::setMinimumSize(QSize size)
{
    window()->setMinimumSize(size);
}

void QuickWindowControl::setResizable(bool resizable)
{
    // A fixed size is the only "not resizable" that every window manager honours.
    if (resizable)
        window()->setMaximumSize(QSize(largestWindowSize, largestWindowSize));
    else
        window()->setMaximumSize(window()->size());
    // Pinning both minimum and maximum to the current size (e.g. 500 × 165) leaves no room to
    // resize. Becoming resizable again lifts only the maximum, so callers set the minimum
    // themselves.
    if (!resizable)
        window()->setMinimumSize(window()->size());
}

bool QuickWindowControl::isMaximized() const
{
    return window()->windowStates() & Qt::WindowMaximized;
}
bool QuickWindowControl::isMinimized() const
{
    return window()->windowStates() & Qt::WindowMinimized;
}
bool QuickWindowControl::isFullScreen() const
{
    return window()->windowStates() & Qt::WindowFullScreen;
}
void QuickWindowControl::maximize()
{
    window()->showMaximized();
}
void QuickWindowControl::unmaximize()
{
    window()->showNormal();
}
void QuickWindowControl::restore()
{
    window()->showNormal();
}
void QuickWindowControl::leaveFullScreen()
{
    window()->showNormal();
}
void QuickWindowControl::show()
{
    window()->show();
}

void QuickWindowControl::hide()
{
    window()->hide();
}

void QuickWindowControl::focus()
{
    // Shown first, so a hidden window (such as one closed to the tray) is visible before it is
    // raised and activated.
    window()->show();
    window()->raise();
    window()->requestActivate();
}

void QuickWindowControl::moveToTopLeft()
{
    QScreen *screen = window()->screen();
    // Callers such as alignTopLeft catch this and log a warning.
    if (!screen)
        throw AppException(QStringLiteral("The window has no screen"));
    // The frame, not the client area: the title bar must stay on screen.
    window()->setFramePosition(screen->availableGeometry().topLeft());
}
