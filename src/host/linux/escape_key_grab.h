#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

struct xcb_connection_t;

// Watches the Escape key desktop-wide while the floating indicator is up (the
// indicator never takes the keyboard focus, so it cannot see keys itself).
//
// X11: a passive grab of Escape on the root window, in synchronous keyboard
// mode, through Qt's own connection. Each press is reported and then replayed
// to the window that has the focus, so the application the user is typing
// in still gets its Escape. Grabbed for every combination of Caps Lock and
// Num Lock. Without X11 (Wayland, offscreen) grab() answers false.
class EscapeKeyGrab : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit EscapeKeyGrab(QObject *parent = nullptr);
    ~EscapeKeyGrab() override;

    // False when there is no X11 display or another client holds Escape.
    bool grab();
    void release();
    bool isGrabbed() const { return m_grabbed; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    void pressed();

private:
    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint8_t m_keycode = 0;
    bool m_grabbed = false;
};
