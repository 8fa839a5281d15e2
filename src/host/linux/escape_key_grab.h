#pragma once

#include <QObject>

#include <memory>

// Watches the Escape key desktop-wide while the floating indicator is up (the
// indicator never takes the keyboard focus, so it cannot see keys itself).
//
// X11: a passive grab of Escape on the root window, in synchronous keyboard
// mode, for every combination of Caps Lock and Num Lock. Each press is
// replayed at once to the window that has the focus, so the application the
// user is typing in still gets its Escape, and then reported. The grab lives
// on its own X connection served by its own thread: the keyboard never waits
// for a busy user-interface thread. Without X11 (Wayland, offscreen) grab()
// answers false.
class EscapeKeyGrab : public QObject {
    Q_OBJECT

public:
    explicit EscapeKeyGrab(QObject *parent = nullptr);
    ~EscapeKeyGrab() override;

    // False when there is no X11 display or another client holds Escape.
    bool grab();
    void release();
    bool isGrabbed() const { return m_watcher != nullptr; }

signals:
    // On the thread that owns this object.
    void pressed();

private:
    class Watcher;
    std::unique_ptr<Watcher> m_watcher;
};
