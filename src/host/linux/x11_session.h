#pragma once

#include <QString>

#include <cstdint>

struct xcb_connection_t;

// The application's X11 connection, shared with Qt. Absent under Wayland, the
// offscreen platform or any other non-X11 session: global hotkeys and the
// simulated paste then are unavailable and text goes to the clipboard only.
namespace X11Session {

// Qt's connection, or null when the application does not run on X11.
xcb_connection_t *connection();
std::uint32_t rootWindow();
bool isAvailable();

// Logs, once per process, that hotkeys and paste are unavailable (with the
// platform's name) when there is no X11 connection. Returns isAvailable().
bool checkAndReport();

// The Qt platform's name ("xcb", "wayland", "offscreen", ...).
QString platformName();

// A Wayland session: the Wayland ways to insert text and to have a global
// hotkey apply instead of the X11 ones.
bool isWaylandPlatform();

} // namespace X11Session
