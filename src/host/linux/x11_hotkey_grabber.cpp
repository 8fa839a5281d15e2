#include "x11_hotkey_grabber.h"

#include "x11_key_names.h"
#include "x11_session.h"

#include "shared/utils/app_logger.h"

#include <QCoreApplication>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
// xkb.h names a struct member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <memory>

namespace {

// Modifiers that decide which hotkey a key event belongs to; CapsLock,
// NumLock and the rest are ignored.
constexpr std::uint16_t relevantModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

struct KeySymbolsDeleter {
    void operator()(xcb_key_symbols_t *symbols) const { xcb_key_symbols_free(symbols); }
};

std::uint8_t keycodeFor(xcb_connection_t *connection, std::uint32_t keysym)
{
    std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter> symbols(xcb_key_symbols_alloc(connection));
    if (!symbols)
        return 0;
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols.get(), keysym);
    if (!codes)
        return 0;
    const std::uint8_t code = codes[0] == XCB_NO_SYMBOL ? 0 : codes[0];
    std::free(codes);
    return code;
}

} // namespace

X11HotkeyGrabber::X11HotkeyGrabber(QObject *parent)
    : QObject(parent)
{}

X11HotkeyGrabber::~X11HotkeyGrabber()
{
    ungrabAll();
    if (m_setUp && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void X11HotkeyGrabber::_ensureSetUp()
{
    if (m_setUp)
        return;
    m_connection = X11Session::connection();
    if (!m_connection)
        return;
    m_root = X11Session::rootWindow();
    m_setUp = true;
    QCoreApplication::instance()->installNativeEventFilter(this);

    // Without this the server reports a held key as release/press pairs,
    // which look like separate presses.
    xcb_xkb_use_extension_cookie_t use =
        xcb_xkb_use_extension(m_connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION);
    std::free(xcb_xkb_use_extension_reply(m_connection, use, nullptr));
    const std::uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    xcb_xkb_per_client_flags_cookie_t flags =
        xcb_xkb_per_client_flags(m_connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0);
    xcb_xkb_per_client_flags_reply_t *reply = xcb_xkb_per_client_flags_reply(m_connection, flags, nullptr);
    if (!reply || !(reply->value & flag))
        AppLogger::warning(QStringLiteral("Detectable auto-repeat is not available: a held hotkey is still "
                                          "reported once per press, repeats are filtered by key state"));
    std::free(reply);
}

std::uint16_t X11HotkeyGrabber::_numLockMask()
{
    const std::uint8_t numLock = keycodeFor(m_connection, XK_Num_Lock);
    std::uint16_t mask = XCB_MOD_MASK_2; // where every common keymap puts it
    if (!numLock)
        return mask;
    xcb_get_modifier_mapping_reply_t *mapping =
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr);
    if (!mapping)
        return mask;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(mapping);
    const int perModifier = mapping->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            if (codes[modifier * perModifier + i] == numLock)
                mask = std::uint16_t(1u << modifier);
        }
    }
    std::free(mapping);
    return mask;
}

QList<std::uint16_t> X11HotkeyGrabber::_lockVariants()
{
    const std::uint16_t numLock = _numLockMask();
    return {0, XCB_MOD_MASK_LOCK, numLock, std::uint16_t(XCB_MOD_MASK_LOCK | numLock)};
}

X11HotkeyGrabber::Result X11HotkeyGrabber::grab(const QString &hotkey)
{
    _ensureSetUp();
    if (!m_connection)
        return {Outcome::unavailable,
                QStringLiteral("Global hotkeys need an X11 session (this one runs on \"%1\")")
                    .arg(X11Session::platformName())};
    if (isGrabbed(hotkey))
        return {Outcome::grabbed, {}};

    const X11KeyNames::ParsedHotkey parsed = X11KeyNames::parse(hotkey);
    if (!parsed.combination)
        return {Outcome::invalidHotkey, parsed.error};
    const std::uint8_t keycode = keycodeFor(m_connection, parsed.combination->keysym);
    if (!keycode)
        return {Outcome::invalidHotkey, QStringLiteral("The keyboard has no key for: ") + hotkey};

    Grab grab{hotkey, keycode, parsed.combination->modifiers, false};
    // Checked requests: a combination another client holds fails with
    // BadAccess, which an unchecked grab would only print to stderr.
    // owner_events off: while the grab is active every key event goes to the
    // root window. With it on, the release goes to our own window when that
    // has the focus, the press never ends, and the next press looks like
    // auto-repeat.
    QList<xcb_void_cookie_t> cookies;
    const QList<std::uint16_t> variants = _lockVariants();
    for (const std::uint16_t lock : variants)
        cookies.append(xcb_grab_key_checked(m_connection, 0, m_root, std::uint16_t(grab.modifiers | lock),
                                            keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool taken = false;
    for (const xcb_void_cookie_t &cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            taken = true;
            std::free(error);
        }
    }
    if (taken) {
        // Our own variants that did succeed go again: half a hotkey is none.
        // Ungrabbing a variant another client holds does not touch its grab.
        _ungrabKey(grab);
        return {Outcome::inUse,
                QStringLiteral("The combination %1 is already in use by another application").arg(hotkey)};
    }
    m_grabs.append(grab);
    return {Outcome::grabbed, {}};
}

void X11HotkeyGrabber::_ungrabKey(const Grab &grab)
{
    // Ungrab only clears grabs of this client, so it is safe for variants
    // another client holds.
    for (const std::uint16_t lock : _lockVariants())
        xcb_ungrab_key(m_connection, grab.keycode, m_root, std::uint16_t(grab.modifiers | lock));
    xcb_flush(m_connection);
}

bool X11HotkeyGrabber::ungrab(const QString &hotkey)
{
    for (qsizetype i = 0; i < m_grabs.size(); ++i) {
        if (m_grabs.at(i).hotkey == hotkey) {
            _ungrabKey(m_grabs.at(i));
            m_grabs.removeAt(i);
            return true;
        }
    }
    return false;
}

void X11HotkeyGrabber::ungrabAll()
{
    for (const Grab &grab : std::as_const(m_grabs))
        _ungrabKey(grab);
    m_grabs.clear();
}

bool X11HotkeyGrabber::isGrabbed(const QString &hotkey) const
{
    for (const Grab &grab : m_grabs) {
        if (grab.hotkey == hotkey)
            return true;
    }
    return false;
}

bool X11HotkeyGrabber::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (m_grabs.isEmpty() || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const std::uint8_t type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto *key = static_cast<const xcb_key_press_event_t *>(message);
    const bool onRoot = key->event == m_root;

    if (type == XCB_KEY_RELEASE) {
        // A release that reaches one of our windows still ends the press, so
        // that a lost release can never turn the next press into a repeat.
        bool ours = false;
        QStringList ended;
        for (Grab &grab : m_grabs) {
            if (grab.keycode == key->detail && (onRoot || grab.down)) {
                if (grab.down)
                    ended.append(grab.hotkey);
                grab.down = false;
                ours = true;
            }
        }
        for (const QString &hotkey : ended) // a slot may ungrab
            emit released(hotkey);
        return ours;
    }
    if (!onRoot)
        return false;
    for (Grab &grab : m_grabs) {
        if (grab.keycode != key->detail || (key->state & relevantModifiers) != grab.modifiers)
            continue;
        if (grab.down)
            return true; // auto-repeat of a held hotkey
        grab.down = true;
        const QString hotkey = grab.hotkey; // a slot may ungrab
        emit pressed(hotkey);
        return true;
    }
    return false;
}
