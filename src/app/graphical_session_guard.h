#pragma once

#include <QString>
#include <QtGlobal>

// Held while the QApplication is made. When Qt can open no display it ends
// the process with one plain line instead of its platform-plugin advice:
// Quillet's window needs an X11 or Wayland session, and `quillet transcribe`
// works without one. Qt's messages about the display are kept meanwhile and
// passed on when the application does start.
class GraphicalSessionGuard {
public:
    GraphicalSessionGuard();
    ~GraphicalSessionGuard();
    GraphicalSessionGuard(const GraphicalSessionGuard &) = delete;
    GraphicalSessionGuard &operator=(const GraphicalSessionGuard &) = delete;

    // The line for the environment as it is (DISPLAY, WAYLAND_DISPLAY).
    static QString failureLine();

private:
    QtMessageHandler m_previous = nullptr;
};
