#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The application window the user works in on an X11 desktop: the window the
// window manager names in _NET_ACTIVE_WINDOW, with what X11 and /proc tell
// about its program.
struct FrontmostWindow {
    quint32 window = 0;
    QString wmInstance;        // WM_CLASS, first part ("code")
    QString wmClass;           // WM_CLASS, second part ("Code")
    QString title;             // _NET_WM_NAME, else WM_NAME
    std::optional<qint64> pid; // _NET_WM_PID, only for a window of this machine
    QString executable;        // file name of the process's program, when readable

    // Blocking X11 round trips: call it off the UI thread. None when there is
    // no X server (no DISPLAY, Wayland without Xwayland), it cannot be
    // reached, or no window is active.
    static std::optional<FrontmostWindow> query(const QByteArray &displayName = QByteArray());

    // The file name of the program process `pid` runs; empty when unreadable.
    static QString executableOf(qint64 pid);
};
