#include "escape_key_grab.h"

#include "shared/utils/app_logger.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <array>
#include <cstdlib>

namespace {

constexpr xcb_keysym_t escapeKeysym = 0xff1b; // XK_Escape

// Caps Lock and Num Lock (Mod2 on every common layout) must not stop the grab.
constexpr std::array<std::uint16_t, 4> lockCombinations{
    0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

xcb_connection_t *qtConnection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

std::uint8_t escapeKeycode(xcb_connection_t *connection)
{
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(connection);
    if (!symbols)
        return 0;
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, escapeKeysym);
    const std::uint8_t code = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    return code;
}

} // namespace

EscapeKeyGrab::EscapeKeyGrab(QObject *parent)
    : QObject(parent)
{}

EscapeKeyGrab::~EscapeKeyGrab()
{
    release();
}

bool EscapeKeyGrab::grab()
{
    if (m_grabbed)
        return true;
    m_connection = qtConnection();
    if (!m_connection)
        return false;
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    m_root = xcb_setup_roots_iterator(setup).data->root;
    m_keycode = escapeKeycode(m_connection);
    if (m_keycode == 0) {
        AppLogger::warning(QStringLiteral("Floating indicator: no key code for Escape"));
        return false;
    }
    bool any = false;
    for (std::uint16_t modifiers : lockCombinations) {
        const xcb_void_cookie_t cookie =
            xcb_grab_key_checked(m_connection, 0, m_root, modifiers, m_keycode, XCB_GRAB_MODE_ASYNC,
                                 XCB_GRAB_MODE_SYNC);
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            AppLogger::warning(QStringLiteral("Floating indicator: Escape is held by another program (error %1)")
                                   .arg(error->error_code));
            std::free(error);
        } else {
            any = true;
        }
    }
    if (!any)
        return false;
    m_grabbed = true;
    QCoreApplication::instance()->installNativeEventFilter(this);
    return true;
}

void EscapeKeyGrab::release()
{
    if (!m_grabbed)
        return;
    m_grabbed = false;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    for (std::uint16_t modifiers : lockCombinations)
        xcb_ungrab_key(m_connection, m_keycode, m_root, modifiers);
    // A press that activated the grab but was not handled yet keeps the
    // keyboard frozen: pass it on to the focused window.
    xcb_allow_events(m_connection, XCB_ALLOW_REPLAY_KEYBOARD, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
}

bool EscapeKeyGrab::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (!m_grabbed || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    const auto *press = reinterpret_cast<const xcb_key_press_event_t *>(event);
    if (press->detail != m_keycode || press->event != m_root)
        return false;
    // The grab froze the keyboard: hand the press on to the focused window
    // before anything else, so typing never stalls on us.
    xcb_allow_events(m_connection, XCB_ALLOW_REPLAY_KEYBOARD, press->time);
    xcb_flush(m_connection);
    emit pressed();
    return true;
}
