#include "escape_key_grab.h"

#include "shared/utils/app_logger.h"

#include <QGuiApplication>
#include <QPointer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <poll.h>
#include <thread>

namespace {

constexpr xcb_keysym_t escapeKeysym = 0xff1b; // XK_Escape

// Caps Lock and Num Lock (Mod2 on every common layout) must not stop the grab.
constexpr std::array<std::uint16_t, 4> lockCombinations{0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                                        XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

// How often the watching thread looks at its stop flag.
constexpr int stopCheckMs = 100;

// The desktop the application's windows are on; the offscreen platform may
// have an X display behind it, but no desktop the user types into.
bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

xcb_keycode_t escapeKeycode(xcb_connection_t *connection)
{
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(connection);
    if (!symbols)
        return 0;
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, escapeKeysym);
    const xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    return code;
}

} // namespace

// One grab: its X connection and the thread that answers it.
class EscapeKeyGrab::Watcher {
public:
    Watcher(xcb_connection_t *connection, xcb_window_t root, xcb_keycode_t keycode, EscapeKeyGrab *owner)
        : m_connection(connection)
        , m_root(root)
        , m_keycode(keycode)
        , m_owner(owner)
        , m_thread([this] { _run(); })
    {}

    ~Watcher()
    {
        m_stop = true;
        m_thread.join();
        for (std::uint16_t modifiers : lockCombinations)
            xcb_ungrab_key(m_connection, m_keycode, m_root, modifiers);
        // A press that activated the grab but was not answered yet would keep
        // the keyboard frozen: pass it on to the focused window.
        xcb_allow_events(m_connection, XCB_ALLOW_REPLAY_KEYBOARD, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
        xcb_disconnect(m_connection);
    }

private:
    void _run()
    {
        pollfd descriptor{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        while (!m_stop) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                _handle(event);
                std::free(event);
            }
            if (xcb_connection_has_error(m_connection))
                return;
            ::poll(&descriptor, 1, stopCheckMs);
        }
    }

    void _handle(const xcb_generic_event_t *event)
    {
        if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
            return;
        const auto *press = reinterpret_cast<const xcb_key_press_event_t *>(event);
        // The grab froze the keyboard: hand the press on before anything else.
        xcb_allow_events(m_connection, XCB_ALLOW_REPLAY_KEYBOARD, press->time);
        xcb_flush(m_connection);
        if (press->detail != m_keycode)
            return;
        QMetaObject::invokeMethod(
            m_owner,
            [owner = m_owner] {
                if (owner && owner->isGrabbed())
                    emit owner->pressed();
            },
            Qt::QueuedConnection);
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    xcb_keycode_t m_keycode;
    QPointer<EscapeKeyGrab> m_owner;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

EscapeKeyGrab::EscapeKeyGrab(QObject *parent)
    : QObject(parent)
{}

EscapeKeyGrab::~EscapeKeyGrab()
{
    release();
}

bool EscapeKeyGrab::grab()
{
    if (m_watcher)
        return true;
    if (!onX11())
        return false;
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        AppLogger::warning(QStringLiteral("Floating indicator: no X connection for the Escape key"));
        xcb_disconnect(connection);
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const xcb_keycode_t keycode = escapeKeycode(connection);
    bool any = false;
    for (std::uint16_t modifiers : lockCombinations) {
        if (keycode == 0)
            break;
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(connection, 0, root, modifiers, keycode,
                                                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC);
        if (xcb_generic_error_t *error = xcb_request_check(connection, cookie)) {
            AppLogger::warning(
                QStringLiteral("Floating indicator: Escape is held by another program (error %1)")
                    .arg(error->error_code));
            std::free(error);
        } else {
            any = true;
        }
    }
    if (!any) {
        xcb_disconnect(connection);
        return false;
    }
    m_watcher = std::make_unique<Watcher>(connection, root, keycode, this);
    return true;
}

void EscapeKeyGrab::release()
{
    m_watcher.reset();
}
